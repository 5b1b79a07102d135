// The schedule panel's editing: double clicks, the day's context menu and the reminder buttons, over
// the window-free commands of schedule_edit_commands.h.
#include "calendar/day_note_dlg.h"
#include "controls/plugin_menus.h"
#include "controls/plugin_selection.h"
#include "calendar/lunar_calendar.h"
#include "calendar/reminder_edit_dlg.h"
#include "calendar/schedule_batch_dlg.h"
#include "calendar/schedule_list_dlg.h"
#include "calendar/schedule_panel_dlg.h"
#include "common/string_helpers.h"
#include "controls/icon_menu.h"
#include "controls/menu_table.h"
#include "controls/multiline_list.h"
#include "platform/message_box.h"

#include <QCursor>
#include <QMenu>

#include <cstdio>

// The functions for questions and messages capture this panel, so a copy of the host must not be
// used after the panel is gone.
ScheduleEditHost CSchedulePanelDlg::EditHost()
{
    ScheduleEditHost host;
    host.editNote = [](const std::string& caption, std::string& note) {
        CDayNoteDlg editor;
        editor.m_strCaption = caption;
        editor.m_strNote = note;
        // The caller's note is written only after OK, so a cancelled editor leaves it as it was.
        if (editor.DoModal() != IDOK) return false;
        note = editor.m_strNote;
        return true;
    };
    host.editReminder = EditReminderInDialog;
    host.ask = [this](const std::string& text, const std::string& caption) {
        // An empty caption also drops the owner window. Any answer but Yes counts as a refusal.
        return MessageBox(caption.empty() ? nullptr : GetSafeHwnd(), text, caption,
                          MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    host.inform = [this](const std::string& text) {
        MessageBox(GetSafeHwnd(), text, "提示", MB_OK | MB_ICONINFORMATION);
    };
    return host;
}

// Takes a command's answer directly. The selected day comes from m_month, so a handler that turns
// to another day must select it there before calling this.
void CSchedulePanelDlg::ShowChanges(BOOL changed)
{
    if (!changed) return;
    ShowDay(m_month.Year(), m_month.Month(), m_month.SelectedDay());
    FillMonthGrid(m_month.Year(), m_month.Month());
    LayoutControls();
}

// Unpacks the cell of a grid notice: row in the low word, column in the high word, so 0x00030002
// is row 2, column 3. The casts to short keep a negative row or column negative. The result 0
// means that there is no day to act on.
int CSchedulePanelDlg::DayOfNotice(WPARAM control, LPARAM cell) const
{
    if (control != IDC_SCHEDULE_GRID) return 0;
    return m_month.DayOfCell(static_cast<short>(cell & 0xFFFF), static_cast<short>((cell >> 16) & 0xFFFF));
}

std::string CSchedulePanelDlg::SelectedReminderTime() const
{
    const int row = m_reminderList->GetSelectedRow();
    return row < 0 ? std::string() : m_reminderList->GetCell(0, row);
}

void CSchedulePanelDlg::OnDayCellDblClick(WPARAM control, LPARAM cell)
{
    if (control == IDC_SCHEDULE_REMINDERS) {
        const int row = static_cast<short>(cell & 0xFFFF);
        // The notice's own row is used, not the selection. A blank row's text goes to the command
        // as well, since there it means a new reminder.
        if (row >= 0) ShowChanges(m_edit.EditReminderRow(m_reminderList->GetCell(0, row)));
        return;
    }
    const int day = DayOfNotice(control, cell);
    if (day == 0) return;
    ShowDay(m_month.Year(), m_month.Month(), day);
    // Selected before the editor opens, so that ShowChanges afterwards shows this day again and
    // not the one selected before.
    m_month.SelectDay(day);
    ShowChanges(m_edit.EditDayNote(day));
}

void CSchedulePanelDlg::OnDayCellRightClick(WPARAM control, LPARAM cell)
{
    const int day = DayOfNotice(control, cell);
    if (day == 0) return;
    ShowDay(m_month.Year(), m_month.Month(), day);
    m_month.SelectDay(day);
    const int row = static_cast<short>(cell & 0xFFFF), column = static_cast<short>((cell >> 16) & 0xFFFF);
    // The day is already shown and selected at this point; a cell without text only gets no menu.
    if (TrimRightWhiteSpace(m_grid->GetCell(column, row)).empty()) return;
    // OnCommand receives nothing but an id, so the cell is kept here for it to find the day again.
    m_menuRow = row;
    m_menuColumn = column;
    const std::unique_ptr<QMenu> menu = BuildMenu({
        MenuCommand(ID_DAY_EDIT_NOTE, "新增/修改记事内容"),
        MenuCommand(ID_DAY_DELETE_NOTE, "删除记事内容"),
        MenuSeparator(),
        MenuCommand(ID_DAY_NEW_REMINDER, "新增提醒"),
        MenuCommand(ID_DAY_DELETE_REMINDERS, "删除全部提醒"),
        MenuSeparator(),
        MenuCommand(ID_DAY_DELETE_ALL, "删除记事和全部提醒"),
    });
    InsertPluginMenuItems(TK_MenuScheduleDay, menu.get());
    const QAction* chosen = menu->exec(QCursor::pos());
    if (chosen == nullptr) return;
    const UINT id = static_cast<UINT>(CommandIdOf(chosen));
    // A plug-in's item learns the day the menu was opened on.
    const bool ranPlugin = RunPluginMenuCommand(id, {TK_MenuScheduleDay}, [this, day](std::int32_t) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", m_month.Year(), m_month.Month(), day);
        return MakePluginDataSet({{"TK_DaySelDate", std::string(date)}});
    });
    // The panel's own commands run only when no plug-in took the id.
    if (!ranPlugin) OnCommand(id);
}

void CSchedulePanelDlg::OnCommand(UINT id)
{
    // Accepts the ids from ID_DAY_EDIT_NOTE to ID_DAY_DELETE_REMINDERS, and ID_DAY_DELETE_ALL. The
    // default case below deletes the note and all reminders, so a new id within these bounds needs
    // a case of its own.
    if (id < ID_DAY_EDIT_NOTE || (id > ID_DAY_DELETE_REMINDERS && id != ID_DAY_DELETE_ALL)) return;
    if (m_menuRow < 0) return;
    const int day = m_month.DayOfCell(m_menuRow, m_menuColumn);
    // The kept cell serves one command. It is cleared before the switch, so a later call without a
    // new menu stops at the test above.
    m_menuRow = m_menuColumn = -1;
    if (day == 0) return;
    switch (id) {
        case ID_DAY_EDIT_NOTE:
            ShowChanges(m_edit.EditDayNote(day));
            return;
        case ID_DAY_DELETE_NOTE:
            ShowChanges(m_edit.DeleteDayNote(day));
            return;
        case ID_DAY_NEW_REMINDER:
            OnAddReminder();
            return;
        case ID_DAY_DELETE_REMINDERS:
            ShowChanges(m_edit.DeleteDayReminders());
            return;
        default:
            ShowChanges(m_edit.DeleteDayAll());
            return;
    }
}

void CSchedulePanelDlg::OnAllNotes()
{
    const int year = m_month.Year(), month = m_month.Month();
    // The list opens on the whole displayed month, from day 1 to its last; ScheduleListRange
    // itself extends the end to 23:59:59.
    const ScheduleListRange range({year, month, 1, 0, 0, 0},
                                  {year, month, GetMonthDays(year, month), 0, 0, 0});
    CScheduleListDlg list(m_book, range, EditHost());
    list.DoModal();
    // The list dialog changes the book directly and its result doesn't tell whether it did, so the
    // panel is refreshed in any case.
    ShowChanges(TRUE);
}

void CSchedulePanelDlg::OnBatchAdd()
{
    CScheduleEditDlg editor(m_book, this);
    // Here the result does decide: only a dialog closed with OK refreshes the panel.
    ShowChanges(editor.DoModal() == IDOK);
}

void CSchedulePanelDlg::OnAddReminder()
{
    // The new reminder takes the selected day: past midnight that is today, not the day before.
    FollowTheClock();
    ShowChanges(m_edit.AddReminder());
}

void CSchedulePanelDlg::OnModifyReminder()
{
    // With nothing selected the row is negative and the text empty; both are passed on, and the
    // command deals with that case.
    ShowChanges(m_edit.ModifyReminder(m_reminderList->GetSelectedRow(), SelectedReminderTime()));
}

void CSchedulePanelDlg::OnDeleteReminder()
{
    ShowChanges(m_edit.DeleteReminder(m_reminderList->GetSelectedRow(), SelectedReminderTime()));
}
