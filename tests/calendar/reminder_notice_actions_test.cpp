// The reminder menu of a notice on a driven clock: snoozes from now, the same time tomorrow or next
// week (missed when that is past), running the user's program, deleting after the question.
#include "calendar/reminder_notice_actions.h"
#include "platform/clock.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Applies the notice menu's commands to a reminder of yesterday 08:30 while the clock stands at
// 09:00 on 2026-03-10. ApplyReminderCommand gets the book, the notice and a host whose hooks ask,
// run or edit; the tests replace these hooks and then look at the book, the store behind it and
// the dates the views were sent to. The return value tells whether the notice goes away. Further
// tests cover the last reminder of a day, one deleted in the meantime and keys that aren't valid
// times.
constexpr char kYesterday[] = "20260309##08:30:00";

struct Book {
    Book()
    {
        // Yesterday holds two reminders, so that moving or deleting one can be told from emptying
        // the day. The maps are filled directly and not through the book's own methods, so
        // m_pending isn't filled here. The 18:00 one is put in the book alone, not in the store.
        ReminderRecord record;
        record.text = "开会";
        record.program = "/usr/bin/true";
        book.m_reminders[kYesterday] = stored[kYesterday] = FormatReminderRecord(record);
        book.m_reminders["20260309##18:00:00"] = FormatReminderRecord(record);
        book.m_dayIndex["20260309"] = FormatReminderRecord(record);
        // Both views write to one list in the order of the calls. The day view leaves its day at
        // midnight, the month grid the first of its month.
        book.m_view.showDay = [this](int y, int m, int d) { shown.push_back(MakeReminderKey(y, m, d, 0, 0, 0)); };
        book.m_view.fillMonthGrid = [this](int y, int m) { shown.push_back(MakeReminderKey(y, m, 1, 0, 0, 0)); };
    }
    RecordingScheduleStore store;
    // Set up from store, so it must be declared after it.
    std::map<std::string, std::string>& stored = store.values[kRemindersKey];
    CScheduleBook book{&store};
    std::vector<std::string> shown;
};

}  // namespace

TEST(ReminderNoticeActions, EachCommandMovesRunsOrDeletesTheReminder)
{
    // Snoozes count from this time and not from the reminder's own: command 33153 gives 09:05, not
    // 08:35. Command 33159 keeps 08:30 and adds seven days to the 9th, which gives the 16th.
    ClockOverride clock(0, LocalSecondsOf(2026, 3, 10, 9, 0));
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
        {33160, true, "20260309##20:15:00", kReminderMissed, TRUE, false},  // edited to 20:15 of its day
        {33160, false, "", kReminderPending, FALSE, false},                // the editor cancelled
    };
    for (const auto& c : cases) {
        // A new book for each command, as most of them move the reminder away from its key.
        Book fixture;
        std::string asked;
        bool ran = false;
        const ReminderActionHost host{[&](const std::string& question) {
                                          asked = question;
                                          return c.yes;
                                      },
                                      [&](const std::string& program, const std::string& parameters) {
                                          ran = program == "/usr/bin/true" && parameters == "-v";
                                      },
                                      [&](const std::string& caption, DateTime& when, ReminderRecord& fields) {
                                          asked = caption;
                                          EXPECT_EQ(when, (DateTime{2026, 3, 9, 8, 30, 0}));
                                          EXPECT_EQ(fields.text, "开会");
                                          // The time is changed even when the answer is no, so the
                                          // cancelled case shows that the edit is then dropped.
                                          when.hour = 20, when.minute = 15;
                                          return c.yes;
                                      }};
        const ReminderNotice notice{kYesterday, "/usr/bin/true", "-v"};
        EXPECT_EQ(ApplyReminderCommand(fixture.book, notice, c.command, host), c.noticeGoes) << c.command;
        EXPECT_EQ(ran, c.ran) << c.command;
        // The reminder must be found under its new key, or under the old one if it wasn't moved.
        const std::string key = *c.newKey != '\0' ? c.newKey : kYesterday;
        ASSERT_EQ(fixture.book.m_reminders.count(key), 1u) << c.command;
        const ReminderRecord record = ParseReminderRecord(fixture.book.m_reminders[key]);
        EXPECT_EQ(record.state, c.state) << c.command;
        EXPECT_EQ(record.text, "开会");
        // A moved reminder that is still to come must be queued exactly once. A missed one isn't
        // queued, and neither is one that stayed, since the fixture never queued it.
        EXPECT_EQ(std::count(fixture.book.m_pending.begin(), fixture.book.m_pending.end(), key), c.state == kReminderPending && *c.newKey != '\0' ? 1 : 0)
            << c.command;
        if (*c.newKey != '\0') {
            // The old key must be gone from the book and the store, or the reminder would exist
            // twice.
            EXPECT_EQ(fixture.book.m_reminders.count(kYesterday), 0u);
            EXPECT_EQ(fixture.stored.count(kYesterday), 0u);
            // Stored pending: the next load settles the state again.
            EXPECT_EQ(ParseReminderRecord(fixture.stored[key]).state, kReminderPending);
            EXPECT_EQ(ParseReminderRecord(fixture.stored[key]).text, "开会");
            // The first eight characters of a key are its date, which is also the key of the day
            // index.
            EXPECT_EQ(fixture.book.m_dayIndex.count(key.substr(0, 8)), 1u);
            // The other reminder of that day keeps the day's mark.
            EXPECT_EQ(fixture.book.m_dayIndex.count("20260309"), 1u);
            // The day view and the month grid go to the new date.
            EXPECT_EQ(fixture.shown, (std::vector<std::string>{key.substr(0, 8) + "##00:00:00",
                                                                key.substr(0, 6) + "01##00:00:00"}));
        }
        // The same string takes the editor's caption or the delete question, whichever hook was
        // called.
        if (c.command == 33160) {
            EXPECT_EQ(asked, "日程提醒(2026年03月09日)");
        }
        if (c.command == 33162) {
            // The month is padded with a blank here, but with a zero in the editor's caption.
            EXPECT_EQ(asked, "您是否真的要删除 2026年 3月09日 08时30分00秒 的日程提醒?");
        }
    }
}

TEST(ReminderNoticeActions, DeleteTakesTheDayMarkWithTheLastReminderOfTheDay)
{
    ClockOverride clock(0, LocalSecondsOf(2026, 3, 10, 9, 0));
    Book fixture;
    // The hooks for running and editing stay empty, as neither snoozing nor deleting needs them.
    const ReminderActionHost yes{[](const std::string&) { return true; }, {}, {}};
    EXPECT_TRUE(ApplyReminderCommand(fixture.book, {kYesterday, "", ""}, 33162, yes));
    EXPECT_EQ(fixture.book.m_reminders.count(kYesterday), 0u);
    EXPECT_EQ(fixture.stored.count(kYesterday), 0u);
    // The 18:00 reminder still stands on this day, so its mark stays until the next delete.
    EXPECT_EQ(fixture.book.m_dayIndex.count("20260309"), 1u);
    EXPECT_TRUE(ApplyReminderCommand(fixture.book, {"20260309##18:00:00", "", ""}, 33162, yes));
    EXPECT_EQ(fixture.book.m_dayIndex.count("20260309"), 0u);

    // Deleted meanwhile in the planner: a snooze does nothing, a delete still asks and drops the notice.
    EXPECT_FALSE(ApplyReminderCommand(fixture.book, {kYesterday, "", ""}, 33153, yes));
    // The snooze must not bring the deleted reminder back under a new time.
    EXPECT_TRUE(fixture.book.m_reminders.empty());
    EXPECT_TRUE(ApplyReminderCommand(fixture.book, {kYesterday, "", ""}, 33162, yes));
}

TEST(ReminderNoticeActions, BadlyFormedKeysMoveNothing)
{
    ClockOverride clock(0, LocalSecondsOf(2026, 3, 10, 9, 0));
    // A day that February doesn't have, an hour past 23, a blank in place of the ##, and an empty
    // key.
    for (const char* bad : {"20260230##08:30:00", "20260309##24:00:00", "20260309 08:30:00", ""}) {
        Book fixture;
        // The record does exist under the bad key, so a refusal comes from the key and not from a
        // missing reminder.
        fixture.book.m_reminders[bad] = fixture.book.m_reminders[kYesterday];
        const ReminderActionHost yes{[](const std::string&) { return true; }, {}, {}};
        for (const UINT command : {33153u, 33158u, 33162u})
            EXPECT_FALSE(ApplyReminderCommand(fixture.book, {bad, "", ""}, command, yes)) << bad << command;
        // The two reminders of the fixture and the bad one are all still there, even after a
        // delete answered with yes.
        EXPECT_EQ(fixture.book.m_reminders.size(), 3u) << bad;
    }
}
