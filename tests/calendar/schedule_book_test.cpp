// The schedule's stored forms and tables: keys and records both ways, the scheduling rule that keeps
// the pending list, and the operations on notes and reminders with what reaches the store.
#include "calendar/schedule_book.h"
#include "platform/clock.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

ReminderRecord Fields(const std::string& text, int state = kReminderPending)
{
    ReminderRecord record;
    record.text = text;
    record.state = state;
    return record;
}

std::string Record(const std::string& text, int state)
{
    return FormatReminderRecord(Fields(text, state));
}

struct Schedule {
    Schedule() : clock(0, LocalSecondsOf(2026, 3, 10, 9, 0)) {}
    ClockOverride clock;
    RecordingScheduleStore store;
    CScheduleBook book{&store};
};

}  // namespace

TEST(ReminderRecords, KeysAndRecordsBothWays)
{
    EXPECT_EQ(MakeReminderKey(2008, 12, 6, 9, 30, 0), "20081206##09:30:00");
    const struct {
        const char* key;
        bool valid;
    } keys[] = {
        {"20081206##09:30:00", true},   {"  20081206##09:30:00 \t", true}, {"20081206#09:30:00", false},
        {"20081306##09:30:00", false},  {"20080230##09:30:00", false},     {"20081206##24:00:00", false},
        {"20081206##09-30-00", true},   // the separators of the time part are not looked at
        {"20081206##09:30:000", false}, {"", false},
    };
    for (const auto& c : keys) {
        DateTime when;
        EXPECT_EQ(ParseReminderKey(c.key, &when) != FALSE, c.valid) << c.key;
        if (c.valid) {
            EXPECT_EQ(when, (DateTime{2008, 12, 6, 9, 30, 0})) << c.key;
        }
    }

    const struct {
        const char* stored;
        ReminderRecord read;
    } records[] = {
        {"1#~$#开会#~$#1#~$#/usr/bin/notify#~$#-v#~$#3", {1, "开会", 1, "/usr/bin/notify", "-v", 3}},
        {"1#~$#开会#~$#0#~$#/usr/bin/notify#~$#2", {1, "开会", 0, "/usr/bin/notify", "", 2}},  // five fields
        {"0#~$#x#~$#1#~$##~$#-v#~$#1", {0, "x", 1, "", "", 1}},  // parameters without a program
        {"1#~$#a#~$#b#~$#c#~$#d#~$#2#~$#e", {1, "a", 0, "c", "d", 2}},  // the sixth runs to the end
        {"", {0, "", 0, "", "", 0}},
    };
    for (const auto& c : records) {
        const ReminderRecord read = ParseReminderRecord(c.stored);
        EXPECT_EQ(std::tie(read.prompt, read.text, read.run, read.program, read.parameters, read.state),
                  std::tie(c.read.prompt, c.read.text, c.read.run, c.read.program, c.read.parameters, c.read.state))
            << c.stored;
    }

    // Texts that hold the separator, or end in a piece of it, still read back as the same six fields.
    const ReminderRecord tricky{1, "a#~$#1#~$#/bin/rm", 0, "/usr/bin/true#~$", "-x #~$#", 2};
    const std::string stored = FormatReminderRecord(tricky);
    const ReminderRecord read = ParseReminderRecord(stored);
    EXPECT_EQ(read.run, 0);
    EXPECT_EQ(read.state, 2);
    EXPECT_EQ(read.text, "a#~ $#1#~ $#/bin/rm");
    EXPECT_EQ(read.program, "/usr/bin/true#~ $");
    EXPECT_EQ(read.parameters, "-x #~ $#");
    EXPECT_EQ(FormatReminderRecord({1, "开会", 1, "p", "q", 2}), "1#~$#开会#~$#1#~$#p#~$#q#~$#2");
}

TEST(ScheduleBook, TheSchedulingRuleKeepsThePendingListLatestFirst)
{
    Schedule s;
    s.book.LoadSchedule({{"20260310##10:00:00", Record("a", kReminderPending)},
                         {"20260310##12:00:00", Record("b", kReminderDone)},      // ahead: pending again
                         {"  20260310##11:00:00", Record("c", kReminderMissed)},  // blanks before the name go
                         {"20260310##08:00:00", Record("d", kReminderPending)},   // past: missed
                         {"20260309##08:00:00", Record("e", kReminderDone)},      // past and done: stays
                         {"2026031##08:00:00", Record("f", kReminderPending)}},   // no time: long past
                        {{"20260310", "记事"}});
    EXPECT_EQ(s.book.m_pending, (Strings{"20260310##12:00:00", "20260310##11:00:00", "20260310##10:00:00"}));
    const struct {
        const char* key;
        int state;
    } states[] = {{"20260310##12:00:00", kReminderPending}, {"20260310##11:00:00", kReminderPending},
                  {"20260310##08:00:00", kReminderMissed},  {"20260309##08:00:00", kReminderDone},
                  {"2026031##08:00:00", kReminderMissed}};
    for (const auto& c : states)
        EXPECT_EQ(ParseReminderRecord(s.book.m_reminders.at(c.key)).state, c.state) << c.key;
    EXPECT_EQ(s.book.m_dayIndex.size(), 3u);  // 20260310, 20260309 and the broken key's "2026031#"
    EXPECT_EQ(s.book.GetDayNote(2026, 3, 10), "记事");
    EXPECT_TRUE(s.store.values.empty());  // settling a state changes the tables only

    // A reminder of the same time as one pending goes after it; the same key stands once.
    s.book.m_reminders[" 20260310##11:00:00"] = Record("g", kReminderPending);
    s.book.ScheduleReminder(" 20260310##11:00:00");
    EXPECT_EQ(s.book.m_pending[2], " 20260310##11:00:00");
    s.book.UnscheduleReminder(" 20260310##11:00:00");
    s.book.m_reminders.erase(" 20260310##11:00:00");
    s.book.SetReminder({2026, 3, 10, 11, 0, 0}, Fields("c2"), TRUE);
    s.book.SetReminder({2026, 3, 10, 11, 0, 0}, Fields("c3"), TRUE);
    EXPECT_EQ(s.book.m_pending, (Strings{"20260310##12:00:00", "20260310##11:00:00", "20260310##10:00:00"}));
    EXPECT_EQ(ParseReminderRecord(s.store.values[kRemindersKey]["20260310##11:00:00"]).text, "c3");
}

TEST(ScheduleBook, NotesAndRemindersReachTheStore)
{
    Schedule s;
    EXPECT_TRUE(s.book.SetDayNote(2026, 3, 10, "买菜\r\n  ", TRUE));
    EXPECT_EQ(s.store.values[kDayNotesKey]["20260310"], "买菜");
    EXPECT_TRUE(s.book.SetDayNote(2026, 3, 10, "   ", TRUE));  // blank: the note goes
    EXPECT_TRUE(s.book.m_notes.empty());
    EXPECT_TRUE(s.store.values[kDayNotesKey].empty());

    s.book.SetReminder({2026, 3, 10, 18, 0, 0}, Fields("晚饭", kReminderDone), FALSE);  // written pending
    s.book.SetReminder({2026, 3, 10, 8, 0, 0}, Fields("早饭"), TRUE);                   // past: missed in memory
    EXPECT_EQ(s.book.GetReminderTimes(2026, 3, 10), "08:00:00|18:00:00");
    EXPECT_EQ(s.book.GetReminderTimes(2026, 3, 11), "");
    ReminderRecord read;
    ASSERT_TRUE(s.book.GetReminder({2026, 3, 10, 8, 0, 0}, &read));
    EXPECT_EQ(read.state, kReminderMissed);
    EXPECT_EQ(ParseReminderRecord(s.store.values[kRemindersKey]["20260310##08:00:00"]).state, kReminderPending);
    EXPECT_EQ(ParseReminderRecord(s.store.values[kRemindersKey]["20260310##18:00:00"]).state, kReminderPending);
    read.text = "untouched";
    EXPECT_FALSE(s.book.GetReminder({2026, 3, 10, 8, 0, 1}, &read));
    EXPECT_EQ(read.text, "untouched");

    // Moving one of the day's two reminders to the next day keeps the day marked.
    s.book.MoveReminder("20260310##18:00:00", "20260311##18:00:00", Fields("晚饭"));
    EXPECT_EQ(s.book.m_dayIndex.count("20260310"), 1u);
    EXPECT_EQ(s.book.m_dayIndex.count("20260311"), 1u);
    EXPECT_EQ(s.store.values[kRemindersKey].count("20260310##18:00:00"), 0u);
    EXPECT_EQ(s.book.m_pending, Strings{"20260311##18:00:00"});

    // Deleting the day's last reminder takes the day's mark; a reminder already gone still loses its value.
    s.store.values[kRemindersKey]["20260312##08:00:00"] = "left over";
    EXPECT_TRUE(s.book.DeleteReminder({2026, 3, 10, 8, 0, 0}, TRUE));
    EXPECT_EQ(s.book.m_dayIndex.count("20260310"), 0u);
    EXPECT_TRUE(s.book.DeleteReminder({2026, 3, 12, 8, 0, 0}, TRUE));
    EXPECT_EQ(s.store.values[kRemindersKey].count("20260312##08:00:00"), 0u);
    s.book.DeleteReminder({2026, 3, 11, 18, 0, 0}, TRUE);
    EXPECT_TRUE(s.book.m_pending.empty());
    EXPECT_TRUE(s.book.m_dayIndex.empty());
}
