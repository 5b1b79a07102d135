// The list of notes and reminders as a window: its range lists, its two lists, a double click and the
// buttons' commands through a scripted host.
#include "calendar/schedule_list_dlg.h"

#include "calendar/schedule_texts.h"
#include "controls/multiline_list.h"
#include "platform/clock.h"
#include "support/pump_events.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

#include <QComboBox>

namespace {

// Builds a schedule dialog over a small book with the clock held at 10 March 2026, then drives it
// through signals, messages and command calls. The host's callbacks stand in for the editor and
// the question box: they push the text they get into shown, decline the edit and agree to the
// deletion. The callbacks capture this, so the fixture must stay where it was built. The dialog is
// declared last and so destroyed first, while the book and shown still exist.
struct ListWindow {
    ListWindow() : clock(0, LocalSecondsOf(2026, 3, 10, 9, 0, 0))
    {
        book.SetDayNote(2026, 3, 12, "交周报", TRUE);
        book.SetDayNote(2026, 4, 2, "四月", TRUE);
        ReminderRecord fields;
        fields.text = "开会";
        book.SetReminder({2026, 3, 12, 15, 0, 0}, fields, TRUE);
        ScheduleEditHost host;
        host.editNote = [this](const std::string& caption, std::string&) {
            shown.push_back(caption);
            return false;
        };
        host.ask = [this](const std::string& text, const std::string&) {
            shown.push_back(text);
            return true;
        };
        dialog =
            std::make_unique<CScheduleListDlg>(book, ScheduleListRange({2026, 3, 1}, {2026, 3, 31}), host);
    }
    ClockOverride clock;
    RecordingScheduleStore store;
    CScheduleBook book{&store};
    std::vector<std::string> shown;
    std::unique_ptr<CScheduleListDlg> dialog;
};

}  // namespace

TEST(ScheduleListDlg, ListsTheRangeAndFollowsItsLists)
{
    ListWindow w;
    CMultilineList* notes = w.dialog->Notes();
    int columns = 0, rows = 0;
    notes->GetSize(columns, rows);
    EXPECT_EQ(rows, kScheduleListRows);
    EXPECT_EQ(notes->GetCell(0, 0), "2026-03-12");
    EXPECT_EQ(notes->GetCell(1, 0), "交周报");
    // March holds one note, so row 1 is unused; an unused row holds a single blank, not an empty
    // string.
    EXPECT_EQ(notes->GetCell(0, 1), " ");
    EXPECT_EQ(w.dialog->Reminders()->GetCell(1, 0), "15:00:00");
    EXPECT_EQ(w.dialog->RangeList(IDC_LIST_TO_DAY)->count(), 31);

    // The to month set to April takes April's days and lists its note.
    emit w.dialog->RangeList(IDC_LIST_TO_MONTH)->activated(3);
    EXPECT_EQ(w.dialog->RangeList(IDC_LIST_TO_DAY)->count(), 30);
    EXPECT_EQ(notes->GetCell(0, 1), "2026-04-02");
    // A from month after it takes the to month along.
    emit w.dialog->RangeList(IDC_LIST_FROM_MONTH)->activated(4);
    EXPECT_EQ(w.dialog->RangeList(IDC_LIST_TO_MONTH)->currentIndex(), 4);
    EXPECT_EQ(notes->GetCell(0, 0), " ");
}

TEST(ScheduleListDlg, ADoubleClickEditsAndTheButtonsDelete)
{
    ListWindow w;
    w.dialog->Notes()->SetSelection(0, 0);
    w.dialog->SendMessage(WM_MULTILINE_LBUTTONDBLCLK, IDC_LIST_NOTES, 0);
    // Events are pumped before the check, so work put off to the event loop counts too.
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(w.shown, std::vector<std::string>{"日程安排与记事(2026年03月12日)"});

    // The editor callback returned false, so the note is still there to delete.
    w.dialog->DeleteNote();
    EXPECT_TRUE(w.book.GetDayNote(2026, 3, 12).empty());
    EXPECT_EQ(w.dialog->Notes()->GetCell(0, 0), " ");

    w.dialog->DeleteAllReminders();
    EXPECT_TRUE(w.book.m_reminders.empty());
    // The 1 is the fixture's single reminder on 12 March.
    EXPECT_EQ(w.shown.back(), "您是否真的要删除列表框中这 1 条提醒?");
    EXPECT_EQ(w.dialog->Reminders()->GetCell(0, 0), " ");
}
