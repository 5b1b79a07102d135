// The reminder menu of a notice on a driven clock: snoozes from now, the same time tomorrow or next
// week (missed when that is past), running the user's program, deleting after the question.
#include "mainwnd/reminder_notice_actions.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>

namespace {

// Applies the notice menu's commands to a small reminder book with the clock set to 09:00 on 10
// March 2026, and checks the book against a map that stands for its store. A reminder's key is its
// date and time, so moving one means a new key and the old one gone from both places. Questions
// and program starts go through the callbacks of ReminderActionHost, which lets a test choose the
// answer and see what would be run. The last test covers the step before, reading a key out of a
// notice's text.
constexpr char kYesterday[] = "20260309##08:30:00";

// tm counts years from 1900 and months from 0, so March 2026 becomes 126 and 2. timegm ignores the
// machine's time zone, which keeps the result the same wherever the test runs.
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return timegm(&fields);
}

// Two reminders on 9 March, put straight into the book's maps. Only the 08:30 one is also in
// stored, and m_pending starts empty, so an entry found there later was added by the command. The
// store callback captures this, so a Book must stay where it was built.
struct Book {
    Book()
    {
        // A null value means the key is to be deleted, as opposed to an empty text, which would be
        // kept.
        book.m_store = [this](const std::string& key, const std::string* value, BOOL save) {
            if (value != nullptr) stored[key] = *value;
            else stored.erase(key);
            saves += save ? 1 : 0;
        };
        ReminderRecord record;
        record.prompt = "开会";
        record.program = "/usr/bin/true";
        book.m_reminders[kYesterday] = stored[kYesterday] = FormatReminderRecord(record);
        book.m_reminders["20260309##18:00:00"] = FormatReminderRecord(record);
        // The day index holds the first eight characters of a key, one mark shared by both
        // reminders.
        book.m_dayIndex.insert("20260309");
    }
    CReminderBook book;
    std::map<std::string, std::string> stored;
    int saves = 0;
};

}  // namespace

TEST(ReminderNoticeActions, EachCommandMovesRunsOrDeletesTheReminder)
{
    ClockOverride clock(0, LocalSeconds(2026, 3, 10, 9, 0));
    // Snoozes count from the clock: 33153 turns 09:00 into 09:05. 33158 and 33159 count from the
    // reminder's own 9 March 08:30 instead: one day on is 10 March 08:30, half an hour before the
    // clock and so missed, while seven days on is 16 March and pending.
    const struct {
        UINT command;
        bool yes;
        const char* newKey;  // empty: the reminder stays where it was
        int state;
        BOOL noticeGoes;
        bool ran;
    } cases[] = {
        {33153, true, "20260310##09:05:00", kReminderPending, TRUE, false},
        {33154, true, "20260310##09:10:00", kReminderPending, TRUE, false},
        {33155, true, "20260310##09:30:00", kReminderPending, TRUE, false},
        {33156, true, "20260310##10:00:00", kReminderPending, TRUE, false},
        {33157, true, "20260310##11:00:00", kReminderPending, TRUE, false},
        {33158, true, "20260310##08:30:00", kReminderMissed, TRUE, false},  // tomorrow of yesterday: past
        {33159, true, "20260316##08:30:00", kReminderPending, TRUE, false},
        {33161, true, "", kReminderPending, FALSE, true},
        {33162, false, "", kReminderPending, FALSE, false},  // "No" leaves everything
        {33160, true, "", kReminderPending, FALSE, false},   // the editor is not part of the program
    };
    for (const auto& c : cases) {
        // A fresh book for each case, since a command changes it.
        Book fixture;
        std::string asked;
        bool ran = false;
        const ReminderActionHost host{[&](const std::string& question) {
                                          asked = question;
                                          return c.yes;
                                      },
                                      [&](const std::string& program, const std::string& parameters) {
                                          ran = program == "/usr/bin/true" && parameters == "-v";
                                      }};
        const ReminderNotice notice{kYesterday, "/usr/bin/true", "-v"};
        EXPECT_EQ(ApplyReminderCommand(fixture.book, notice, c.command, host), c.noticeGoes) << c.command;
        EXPECT_EQ(ran, c.ran) << c.command;
        // Without a new key the reminder must still be found under its old one.
        const std::string key = *c.newKey != '\0' ? c.newKey : kYesterday;
        ASSERT_EQ(fixture.book.m_reminders.count(key), 1u) << c.command;
        const ReminderRecord record = ParseReminderRecord(fixture.book.m_reminders[key]);
        EXPECT_EQ(record.state, c.state) << c.command;
        EXPECT_EQ(record.prompt, "开会");
        // Only a reminder moved to a time still ahead is queued. The missed one is not, and those
        // left in place were never in m_pending.
        EXPECT_EQ(fixture.book.m_pending.count(key), c.state == kReminderPending && *c.newKey != '\0' ? 1u : 0u)
            << c.command;
        if (*c.newKey != '\0') {
            EXPECT_EQ(fixture.book.m_reminders.count(kYesterday), 0u);
            EXPECT_EQ(fixture.stored.count(kYesterday), 0u);
            EXPECT_EQ(fixture.stored[key], fixture.book.m_reminders[key]);
            EXPECT_EQ(fixture.book.m_dayIndex.count(key.substr(0, 8)), 1u);
            // The other reminder of that day keeps the day's mark.
            EXPECT_EQ(fixture.book.m_dayIndex.count("20260309"), 1u);
        }
        // The question spells out the key, with the month padded by a blank and the day by a zero.
        if (c.command == 33162) EXPECT_EQ(asked, "您是否真的要删除 2026年 3月09日 08时30分00秒 的日程提醒?");
    }
}

TEST(ReminderNoticeActions, DeleteTakesTheDayMarkWithTheLastReminderOfTheDay)
{
    ClockOverride clock(0, LocalSeconds(2026, 3, 10, 9, 0));
    Book fixture;
    // No program callback is given, as neither deleting nor snoozing runs one.
    const ReminderActionHost yes{[](const std::string&) { return true; }, {}};
    EXPECT_TRUE(ApplyReminderCommand(fixture.book, {kYesterday, "", ""}, 33162, yes));
    EXPECT_EQ(fixture.book.m_reminders.count(kYesterday), 0u);
    EXPECT_EQ(fixture.stored.count(kYesterday), 0u);
    // The 18:00 reminder still needs the day's mark; deleting it below removes the mark.
    EXPECT_EQ(fixture.book.m_dayIndex.count("20260309"), 1u);
    EXPECT_TRUE(ApplyReminderCommand(fixture.book, {"20260309##18:00:00", "", ""}, 33162, yes));
    EXPECT_EQ(fixture.book.m_dayIndex.count("20260309"), 0u);

    // Deleted meanwhile in the planner: a snooze does nothing, a delete still asks and drops the notice.
    EXPECT_FALSE(ApplyReminderCommand(fixture.book, {kYesterday, "", ""}, 33153, yes));
    // The snooze must not bring the deleted reminder back under a new time.
    EXPECT_TRUE(fixture.book.m_reminders.empty());
    EXPECT_TRUE(ApplyReminderCommand(fixture.book, {kYesterday, "", ""}, 33162, yes));
}

TEST(ReminderNoticeActions, OnlyANoticeThatNamesAReminderOpensTheMenu)
{
    ReminderNotice reminder;
    EXPECT_TRUE(ReadReminderNotice("/usr/bin/notify", " #DAYCLOCK:20260309##08:30:00 |@!*| -v |@!*|", &reminder) ==
                FALSE);  // the prefix must open the text
    // The text built for a notice is read back: the key returns unchanged, the parameters without
    // their outer blanks, and the program comes from the first argument.
    ASSERT_TRUE(ReadReminderNotice("/usr/bin/notify", ReminderNoticeExtra(kYesterday, " -v "), &reminder));
    EXPECT_EQ(reminder.key, kYesterday);
    EXPECT_EQ(reminder.parameters, "-v");
    EXPECT_EQ(reminder.program, "/usr/bin/notify");
    // A key with no separator after it is refused.
    EXPECT_FALSE(ReadReminderNotice("", "#DAYCLOCK:20260309##08:30:00", &reminder));

    DateTime when;
    // In turn: a day February lacks, an hour past 23, a blank in place of ##, and no text.
    for (const char* bad : {"20260230##08:30:00", "20260309##24:00:00", "20260309 08:30:00", ""})
        EXPECT_FALSE(ParseReminderKey(bad, &when)) << bad;
}
