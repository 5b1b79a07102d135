#include "calendar/day_plan_dlg.h"

#include "calendar/day_note_dlg.h"
#include "calendar/schedule_panel_dlg.h"
#include "calendar/schedule_texts.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "platform/date_time.h"
#include "platform/text_encoding.h"

#include <QPlainTextEdit>

CDayPlanDlg::CDayPlanDlg(QWidget* parent)
    : QDialog(parent), m_noteEdit(BuildNoteEditor(this, [this] { OnOK(); }))
{
}

void CDayPlanDlg::Open(CSchedulePanelDlg* panel)
{
    m_pPanel = panel;
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    const DateTime today = DateTime::Now();
    if (panel != nullptr)
        SetTextBoxText(m_noteEdit, panel->Book().GetDayNote(today.year, today.month, today.day));
    setWindowTitle(GbkToQString(
        FormatScheduleText("日程安排与记事(%04d年%02d月%02d日)", today.year, today.month, today.day)));
    // The caret goes to the end, nothing selected, so typing adds to the note.
    m_noteEdit->moveCursor(QTextCursor::End);
    show();
    raise();
    activateWindow();
}

void CDayPlanDlg::OnOK()
{
    if (m_pPanel != nullptr) {
        const DateTime today = DateTime::Now();
        const std::string note = TextBoxText(m_noteEdit);
        CScheduleBook& book = m_pPanel->Book();
        if (TrimRightWhiteSpace(note).empty())
            book.DeleteDayNote(today.year, today.month, today.day, TRUE);
        else
            book.SetDayNote(today.year, today.month, today.day, note, TRUE);
        m_pPanel->GoToDate(today.year, today.month, today.day);
    }
    hide();
}

void CDayPlanDlg::reject()
{
    hide();
}
