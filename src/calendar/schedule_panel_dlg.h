#pragma once
// The schedule panel (dialog 255): the main window's folder "日程安排提醒". A month grid of 6 weeks
// with lunar labels and marks for days with notes or reminders, the year and month selectors, "今日",
// the date line and the note box of the selected day, and that day's reminders. Its rules are
// schedule_panel_rules.h; the tables are the schedule keeper's.
#include "calendar/schedule_edit_commands.h"
#include "calendar/schedule_panel_rules.h"
#include "platform/message_window.h"

#include <QWidget>

#include <functional>
#include <string>

class CGradientButton;
class CMultilineList;
class CScheduleBook;
class QComboBox;
class QToolButton;

// What the panel uses of the main window above it; empty ones leave their step out.
struct SchedulePanelLinks {
    // Today's day shown: the caption of the schedule folder (only while the folder bar has it).
    std::function<void(const std::string& caption)> setFolderCaption;
    // The folder opened: the main window, whether it stays on top, and where the width it had is kept.
    QWidget* mainWindow = nullptr;
    std::function<bool()> mainTopMost;
    std::function<void(int width, int side)> rememberWidth;
};

// Control ids of dialog 255.
enum SchedulePanelControl : int {
    IDC_SCHEDULE_GRID = 1099,
    IDC_SCHEDULE_YEAR = 1100,
    IDC_SCHEDULE_MONTH = 1101,
    IDC_SCHEDULE_TODAY = 1102,
    IDC_SCHEDULE_DATE_LINE = 1103,
    IDC_SCHEDULE_NOTE_BOX = 1104,
    IDC_SCHEDULE_ALL_NOTES = 1105,
    IDC_SCHEDULE_MONTH_SPIN = 1106,
    IDC_SCHEDULE_ALL_REMINDERS = 1107,
    IDC_SCHEDULE_BATCH_ADD = 1108,
    IDC_SCHEDULE_MONTH_REMINDERS = 1109,
    IDC_SCHEDULE_ADD_REMINDER = 1110,
    IDC_SCHEDULE_MODIFY_REMINDER = 1111,
    IDC_SCHEDULE_DELETE_REMINDER = 1112,
    IDC_SCHEDULE_REMINDERS = 1113,
};

// The commands of the day's context menu (menu 276 "DAYTIPCLOCK").
enum SchedulePanelCommand : UINT {
    ID_DAY_EDIT_NOTE = 32829,
    ID_DAY_DELETE_NOTE = 32830,
    ID_DAY_NEW_REMINDER = 32831,
    ID_DAY_DELETE_REMINDERS = 32832,
    ID_DAY_DELETE_ALL = 32843,
};

class CSchedulePanelDlg : public QWidget, public MessageWindow {
public:
    CSchedulePanelDlg(CScheduleBook& book, SchedulePanelLinks links, QWidget* parent = nullptr);
    ~CSchedulePanelDlg() override;

    // Creates the window, fills the selectors, the grid and the day view for today, and takes over the
    // book's views of the day and the month.
    BOOL OnInitDialog();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void FillMonthGrid(int year, int month);
    void PaintDayCell(int row, int column, int day);
    // Nothing before the window exists, or for a year outside 1901 to 2050.
    void GoToDate(int year, int month, int day);
    // Fills the date line, the note box and the reminder list for that day (and, for today, the folder
    // caption); the displayed month, the grid and the selected day stay.
    void ShowDay(int year, int month, int day);
    void LayoutControls();

    void OnYearChanged(int index);
    void OnMonthChanged(int index);
    void OnMonthSpin(int delta);
    void OnToday();
    void OnDayCellClick(WPARAM control, LPARAM cell);
    void OnFolderActivate(WPARAM wParam);

    // Editing (schedule_panel_commands.cpp): a double click on a day edits its note, on a row of the
    // reminder list edits that reminder (a blank row adds one); a right click on a day opens its menu.
    void OnDayCellDblClick(WPARAM control, LPARAM cell);
    void OnDayCellRightClick(WPARAM control, LPARAM cell);
    void OnCommand(UINT id);
    void OnAddReminder();
    void OnModifyReminder();
    void OnDeleteReminder();
    // "全部记事" and "全部提醒": the list of the displayed month's notes and reminders.
    void OnAllNotes();
    // "批量增加": the batch editor over the book; the panel shows what it added.
    void OnBatchAdd();

    const ScheduleMonth& Month() const { return m_month; }
    CScheduleBook& Book() const { return m_book; }
    CMultilineList* Grid() const { return m_grid; }
    CMultilineList* DateLine() const { return m_dateLine; }
    CMultilineList* NoteBox() const { return m_noteBox; }
    CMultilineList* ReminderList() const { return m_reminderList; }
    QComboBox* YearCombo() const { return m_yearCombo; }
    QComboBox* MonthCombo() const { return m_monthCombo; }
    QToolButton* PreviousMonthButton() const { return m_spinUp; }
    QToolButton* NextMonthButton() const { return m_spinDown; }
    CGradientButton* TodayButton() const { return m_todayButton; }
    CGradientButton* AllNotesButton() const { return m_allNotesButton; }
    CGradientButton* BatchAddButton() const { return m_batchAddButton; }
    CGradientButton* AddReminderButton() const { return m_addReminderButton; }
    CGradientButton* ModifyReminderButton() const { return m_modifyReminderButton; }
    CGradientButton* DeleteReminderButton() const { return m_deleteReminderButton; }

    // Past midnight, a view still on the old today moves to the new one (shown, opened, on a timer).
    void FollowTheClock();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Selects the displayed month in the combos, scrolls the grid back, fills it, shows the selected
    // day and lays out: the end of every move to another month.
    void ShowDisplayedMonth();
    void SetGridColumnWidths();
    // After a change of the tables: the selected day, the displayed month and the layout again.
    void ShowChanges(BOOL changed);
    // The day of a grid cell given as a list notice, 0 when none.
    int DayOfNotice(WPARAM control, LPARAM cell) const;
    std::string SelectedReminderTime() const;
    // The editors and questions of the editing commands.
    ScheduleEditHost EditHost();

    CScheduleBook& m_book;
    SchedulePanelLinks m_links;
    ScheduleMonth m_month;
    ScheduleEditCommands m_edit;
    // The grid cell of the last right click on a day, for its menu's commands; row -1 when none.
    int m_menuRow = -1;
    int m_menuColumn = -1;

    QComboBox* m_yearCombo;
    QComboBox* m_monthCombo;
    QToolButton* m_spinUp;
    QToolButton* m_spinDown;
    CGradientButton* m_todayButton;
    CGradientButton* m_allNotesButton;
    CMultilineList* m_dateLine;
    CMultilineList* m_noteBox;
    CMultilineList* m_grid;
    CGradientButton* m_allRemindersButton;
    CGradientButton* m_batchAddButton;
    CGradientButton* m_monthRemindersButton;
    CGradientButton* m_addReminderButton;
    CGradientButton* m_modifyReminderButton;
    CGradientButton* m_deleteReminderButton;
    CMultilineList* m_reminderList;
};
