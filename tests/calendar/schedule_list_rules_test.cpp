// The list of notes and reminders: its date range, the rows it lists, and the commands on a row and on
// everything listed.
#include "calendar/schedule_list_rules.h"

#include "platform/clock.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// Checks the date range, the listed rows and the commands without a window. Listing fills a book
// whose entries sit on both sides of the end of January 2008, and its host records what the user
// would be shown. The commands get a row's date and time as cell text, turn them back into a book
// entry, ask the host and then change the book. The recording store counts the writes.
std::string DateOf(const DateTime& when)
{
    return when.Format().substr(0, 10);
}

struct Listing {
    Listing() : clock(0, LocalSecondsOf(2008, 1, 20, 9, 0, 0))
    {
        book.SetDayNote(2008, 1, 31, "月底", TRUE);
        book.SetDayNote(2008, 1, 5, "月初", TRUE);
        book.SetDayNote(2008, 2, 1, "二月", TRUE);
        // A key that is no day: it must stay out of the rows and survive the deletion of
        // everything listed.
        book.m_notes["junk"] = "not a day";
        Add({2008, 1, 31, 23, 59, 59}, "last second", kReminderPending);
        Add({2008, 2, 1, 0, 0, 0}, "next month", kReminderPending);
        Add({2008, 1, 10, 8, 0, 0}, "done", kReminderDone);
        Add({2008, 1, 2, 8, 0, 0}, "missed", kReminderMissed);
        // The notes above were set with TRUE, so the count restarts here and a test sees just its
        // own writes.
        store.saves = 0;
    }
    // Writes the tables directly, so a record keeps the state given here whatever the clock says.
    // The day index has one entry per day; a second reminder on a day would replace the first
    // one's there.
    void Add(const DateTime& when, const std::string& text, int state)
    {
        ReminderRecord record;
        record.text = text;
        record.program = "/bin/echo";
        record.state = state;
        const std::string key = MakeReminderKey(when);
        book.m_reminders[key] = FormatReminderRecord(record);
        book.m_dayIndex[ReminderDayKey(key)] = book.m_reminders[key];
    }
    // The callbacks read answer when they are called, so a test can change it between two
    // commands.
    ScheduleEditHost Host()
    {
        ScheduleEditHost host;
        host.editNote = [this](const std::string& caption, std::string& note) {
            shown.push_back(caption + "|" + note);
            note = "改过";
            return answer;
        };
        host.editReminder = [this](const std::string& caption, DateTime& when, ReminderRecord& fields) {
            shown.push_back(caption + "|" + when.Format() + "|" + fields.text);
            // A changed hour means a changed key, so the edit has to move the record.
            when.hour = 7;
            return answer;
        };
        host.ask = [this](const std::string& text, const std::string&) {
            shown.push_back("?" + text);
            return answer;
        };
        return host;
    }

    ClockOverride clock;
    RecordingScheduleStore store;
    CScheduleBook book{&store};
    // Host() runs here before shown and answer are constructed. That works because the callbacks
    // just keep this and are not called until a test gives a command.
    ScheduleListCommands commands{book, Host()};
    Strings shown;
    bool answer = true;
};

}  // namespace

TEST(ScheduleListRules, TheRangeKeepsItsEndsInOrder)
{
    ScheduleListRange range({2008, 1, 31}, {2008, 3, 31});
    range.SetFromMonth(2);  // the day follows the month's length
    EXPECT_EQ(DateOf(range.From()), "2008-02-29");
    range.SetFromMonth(5);  // past the to month within one year: the to month comes along
    EXPECT_EQ(DateOf(range.To()), "2008-05-31");
    range.SetFromYear(2010);  // past the to year: the to year comes along
    EXPECT_EQ(DateOf(range.To()), "2010-05-31");
    range.SetToYear(2009);  // before the from year: the from year goes back
    EXPECT_EQ(DateOf(range.From()), "2009-05-29");
    range.SetToMonth(4);
    EXPECT_EQ(DateOf(range.From()), "2009-04-29");
    EXPECT_EQ(DateOf(range.To()), "2009-04-30");
    // The range ends on the last second of its last day, so a reminder at 23:59:59 is still
    // inside.
    EXPECT_EQ(range.To().Format().substr(11), "23:59:59");
    range.SetFromDay(31);  // past the month's end: its last day
    EXPECT_EQ(DateOf(range.From()), "2009-04-30");
}

TEST(ScheduleListRules, RowsWithinTheRangeByDate)
{
    Listing l;
    const ScheduleListRange january({2008, 1, 1}, {2008, 1, 31});
    // The clock stands at 20 January: the note of the 5th is past and black, the one of the 31st
    // is ahead and blue.
    const std::vector<ScheduleListRow> notes = ListedNotes(l.book, january, DateTime::Now());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].cells, (Strings{"2008-01-05", "月初"}));
    EXPECT_EQ(notes[0].textColour, RGB(0, 0, 0));  // before today
    EXPECT_EQ(notes[1].cells, (Strings{"2008-01-31", "月底"}));
    EXPECT_EQ(notes[1].textColour, RGB(0, 0, 255));

    // No time is passed in: a reminder's colour follows its stored state, not the clock.
    const std::vector<ScheduleListRow> reminders = ListedReminders(l.book, january);
    ASSERT_EQ(reminders.size(), 3u);
    // Program and parameters are joined by a blank, which remains when the parameters are empty.
    EXPECT_EQ(reminders[0].cells, (Strings{"2008-01-02", "08:00:00", "未提醒", "missed", "/bin/echo "}));
    EXPECT_EQ(reminders[0].textColour, RGB(255, 0, 0));
    EXPECT_EQ(reminders[1].cells[2], "已提醒");
    EXPECT_EQ(reminders[1].textColour, RGB(0, 0, 0));
    EXPECT_EQ(reminders[2].cells, (Strings{"2008-01-31", "23:59:59", "待提醒", "last second", "/bin/echo "}));
    EXPECT_EQ(reminders[2].textColour, RGB(0, 0, 255));

    // The setters keep the ends in order, the constructor does not; such a range lists nothing.
    const ScheduleListRange inverted({2008, 1, 20}, {2008, 1, 10});
    EXPECT_TRUE(ListedNotes(l.book, inverted, DateTime::Now()).empty());
    EXPECT_TRUE(ListedReminders(l.book, inverted).empty());
}

TEST(ScheduleListRules, CommandsOnARow)
{
    Listing l;
    EXPECT_FALSE(l.commands.EditNote(" "));  // a blank row
    EXPECT_TRUE(l.commands.EditNote("2008-01-05"));
    EXPECT_EQ(l.book.GetDayNote(2008, 1, 5), "改过");
    EXPECT_TRUE(l.commands.DeleteNote("2008-01-05"));
    EXPECT_TRUE(l.book.GetDayNote(2008, 1, 5).empty());
    EXPECT_EQ(l.shown, (Strings{"日程安排与记事(2008年01月05日)|月初",
                                "?您是否真的要删除 2008年01月05日 的安排与记事?"}));

    l.shown.clear();
    EXPECT_FALSE(l.commands.EditReminder("2008-01-10", "09:00:00"));  // none at that time
    EXPECT_TRUE(l.commands.EditReminder("2008-01-10", "08:00:00"));
    EXPECT_EQ(l.book.m_reminders.count("20080110##08:00:00"), 0u);
    ASSERT_EQ(l.book.m_reminders.count("20080110##07:00:00"), 1u);
    // The state is worked out anew on an edit: the record was done, but 07:00 on 10 January lies
    // before the clock's 20 January.
    EXPECT_EQ(ParseReminderRecord(l.book.m_reminders["20080110##07:00:00"]).state, kReminderMissed);  // past

    l.answer = false;
    EXPECT_FALSE(l.commands.DeleteReminder("2008-01-10", "07:00:00"));
    l.answer = true;
    EXPECT_TRUE(l.commands.DeleteReminder("2008-01-10", "07:00:00"));
    // With its last reminder gone, the day leaves the index too.
    EXPECT_EQ(l.book.m_dayIndex.count("20080110"), 0u);
    EXPECT_EQ(l.shown.back(), "?您是否真的要删除 2008年01月10日 07时00分00秒 的提醒?");
}

TEST(ScheduleListRules, EverythingListedDeletedWithOneWrite)
{
    Listing l;
    EXPECT_FALSE(l.commands.DeleteAllNotes({" ", "2008-01-05"}));  // no leading row with a date: nothing
    EXPECT_TRUE(l.shown.empty());

    // The blank row after the two dates is not counted, so the question says 2.
    EXPECT_TRUE(l.commands.DeleteAllNotes({"2008-01-05", "2008-01-31", " "}));
    EXPECT_EQ(l.shown, Strings{"?您是否真的要删除列表框中这 2 条安排与记事?"});
    EXPECT_EQ(l.book.m_notes.size(), 2u);  // February's and the odd key stay
    // Two notes removed, one save: the write comes once for the whole batch.
    EXPECT_EQ(l.store.saves, 1);

    l.store.saves = 0;
    EXPECT_TRUE(
        l.commands.DeleteAllReminders({{"2008-01-02", "08:00:00"}, {"2008-01-31", "23:59:59"}, {" ", " "}}));
    EXPECT_EQ(l.shown.back(), "?您是否真的要删除列表框中这 2 条提醒?");
    // Of four reminders the done one and February's were not in the rows passed in, so they stay.
    EXPECT_EQ(l.book.m_reminders.size(), 2u);
    EXPECT_EQ(l.book.m_pending.size(), 0u);
    EXPECT_EQ(l.store.saves, 1);
}
