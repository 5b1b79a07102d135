#pragma once
// "记事与提醒" (dialog 262): all notes and reminders within a date range the user picks, by date, with
// the commands to edit or delete the selected one or delete all that are listed. It works on the
// schedule's tables; its rules are schedule_list_rules.h.
#include "calendar/schedule_list_rules.h"
#include "platform/message_window.h"

#include <QDialog>

class CMultilineList;
class QComboBox;

enum ScheduleListControl : int {
    IDC_LIST_FROM_YEAR = 1119,
    IDC_LIST_FROM_MONTH = 1120,
    IDC_LIST_FROM_DAY = 1121,
    IDC_LIST_TO_YEAR = 1122,
    IDC_LIST_TO_MONTH = 1123,
    IDC_LIST_TO_DAY = 1124,
    IDC_LIST_NOTES = 1125,
    IDC_LIST_REMINDERS = 1126,
};

class CScheduleListDlg : public QDialog, public MessageWindow {
public:
    CScheduleListDlg(CScheduleBook& book, const ScheduleListRange& range, ScheduleEditHost host,
                     QWidget* parent = nullptr);
    ~CScheduleListDlg() override;

    int DoModal();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Both lists again for the current range.
    void FillLists();
    void EditNote();
    void DeleteNote();
    void DeleteAllNotes();
    void EditReminder();
    void DeleteReminder();
    void DeleteAllReminders();

    const ScheduleListRange& Range() const { return m_range; }
    CMultilineList* Notes() const { return m_notes; }
    CMultilineList* Reminders() const { return m_reminders; }
    QComboBox* RangeList(int id) const;

private:
    // The six lists show the range (the day lists as long as their months).
    void ShowRange();
    void OnRangeChanged(int id, int index);
    std::string NotesCell(int column, int row) const;
    std::string RemindersCell(int column, int row) const;

    CScheduleBook& m_book;
    ScheduleListRange m_range;
    ScheduleListCommands m_commands;
    QComboBox* m_rangeLists[6];
    CMultilineList* m_notes;
    CMultilineList* m_reminders;
};
