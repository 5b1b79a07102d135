// The reminder check on a driven clock: what falls due fires earliest first and is stored done before
// its program runs; the first check of a run reports the missed reminders unless the setting says no.
#include "calendar/reminder_link.h"
#include "calendar/reminder_timer.h"
#include "platform/clock.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

namespace {

// Runs the reminder timer against a clock that the tests set by hand, with its notices and program
// starts caught in lists. The clock is declared first, so it is in place before the store, book
// and timer are built and is taken away after them. Tests add or load reminders, then TickAt sets
// the time on 2026-03-10 and makes one check. The first-check flag is static and shared by all
// timers, so it is set anew here; otherwise an earlier test would have used it up. A test that
// starts programs names in lastKey the record to copy at each start.
struct Check {
    explicit Check(bool noMissedReport = false) : clock(0, LocalSecondsOf(2026, 3, 10, 9, 0))
    {
        CReminderTimer::s_bFirstCheck = true;
        timer.m_addNotice = [this](NoticeItem notice) { notices.push_back(notice); };
        timer.m_runProgram = [this](const std::string& program, const std::string& parameters) {
            // The reminder is stored done before its program starts.
            storedWhenRun.push_back(store.values[kRemindersKey][lastKey]);
            runs.push_back(program + " " + parameters);
            // An empty string means the program started; other text is the error that the notice
            // has to show.
            return program == "/missing" ? std::string("失败") : std::string();
        };
        timer.m_noMissedReport = [noMissedReport] { return noMissedReport; };
    }
    void Add(const DateTime& when, ReminderRecord fields)
    {
        book.SetReminder(when, fields, TRUE);
    }
    void TickAt(int hour, int minute, int second)
    {
        clock.SetLocalUnixSeconds(LocalSecondsOf(2026, 3, 10, hour, minute, second));
        timer.OnTimer();
    }
    // Reads the state from the store and not from the book, so it shows what would survive a
    // restart.
    int StoredState(const std::string& key) { return ParseReminderRecord(store.values[kRemindersKey][key]).state; }

    ClockOverride clock;
    RecordingScheduleStore store;
    CScheduleBook book{&store};
    CReminderTimer timer{book};
    std::vector<NoticeItem> notices;
    std::vector<std::string> runs, storedWhenRun;
    std::string lastKey;
};

}  // namespace

TEST(ReminderTimer, DueRemindersFireEarliestFirstWithTheirNotices)
{
    Check c;
    // Added before the earlier one, so the order of the notices must come from the times and not
    // from the order of adding.
    c.Add({2026, 3, 10, 9, 0, 7}, {1, "第二", 0, "", "", 2});
    c.Add({2026, 3, 10, 9, 0, 5}, {1, "第一", 1, "/usr/bin/notify ", "-v", 2});
    c.Add({2026, 3, 10, 9, 0, 10}, {0, "", 1, "/usr/bin/quiet", "", 2});    // runs, no notice
    c.Add({2026, 3, 10, 9, 0, 10}, {0, "", 1, "/missing", "-x", 2});        // replaces it; fails
    c.Add({2026, 3, 10, 9, 0, 11}, {1, "带错", 1, "/missing", "", 2});
    c.Add({2026, 3, 10, 9, 0, 12}, {0, "静默", 0, "/usr/bin/never", "", 2});  // neither flag
    c.Add({2026, 3, 10, 9, 0, 30}, {1, "later", 0, "", "", 2});
    // The first program to start belongs to this reminder, so the first stored copy shows its
    // state at that moment.
    c.lastKey = "20260310##09:00:05";

    c.TickAt(9, 0, 4);
    EXPECT_TRUE(c.notices.empty());
    c.TickAt(9, 0, 12);  // a reminder of this very second is due
    // Four notices come from the seconds 5, 7, 10 and 11. The one at 12 has neither flag and stays
    // silent.
    ASSERT_EQ(c.notices.size(), 4u);
    EXPECT_EQ(c.notices[0].title, "提醒时间 09:00:05");
    EXPECT_EQ(c.notices[0].text, "第一");
    // The link has lost the trailing blank of the program name, while the program is started with
    // the name as typed: the first entry in runs has two blanks before -v.
    EXPECT_EQ(c.notices[0].link, "/usr/bin/notify");
    EXPECT_EQ(c.notices[0].extra, "#DAYCLOCK:20260310##09:00:05|@!*|-v|@!*|");
    EXPECT_EQ(c.notices[0].lifetime, 4);
    EXPECT_EQ(c.notices[1].title, "提醒时间 09:00:07");
    // This reminder asked for no notice, but its program failed, so the error gets one of its own,
    // with a general title and no link.
    EXPECT_EQ(c.notices[2].title, "  提  示 ");
    EXPECT_EQ(c.notices[2].text, "失败");
    EXPECT_EQ(c.notices[2].link, "");
    // Where a notice is due anyway, the error is added to its text on a new line.
    EXPECT_EQ(c.notices[3].text, "带错\r\n[提示]失败");
    EXPECT_EQ(c.runs, (std::vector<std::string>{"/usr/bin/notify  -v", "/missing -x", "/missing "}));
    EXPECT_EQ(ParseReminderRecord(c.storedWhenRun[0]).state, kReminderDone);
    // The silent reminder at 12 is stored done too, though nothing was shown or run for it.
    for (const char* key : {"20260310##09:00:05", "20260310##09:00:07", "20260310##09:00:10", "20260310##09:00:12"})
        EXPECT_EQ(c.StoredState(key), kReminderDone) << key;
    EXPECT_EQ(c.book.m_pending, std::vector<std::string>{"20260310##09:00:30"});

    c.TickAt(9, 0, 20);
    EXPECT_EQ(c.notices.size(), 4u);  // nothing fires twice
}

TEST(ReminderTimer, TheFirstCheckReportsWhatWasMissed)
{
    for (const bool noMissedReport : {false, true}) {
        Check c(noMissedReport);
        // A record's fields are joined by #~$# in the order notice flag, text, run flag, program,
        // parameters, state. At 09:00 the first two are past and still open, the third is past but
        // already done, and the last is yet to come.
        c.book.LoadSchedule({{"20260309##22:15:00", "1#~$#昨晚#~$#1#~$#/usr/bin/never#~$#-q#~$#2"},
                             {"20260310##08:30:00", "1#~$#早上#~$#0#~$##~$##~$#2"},
                             {"20260310##07:00:00", "1#~$#已提醒#~$#0#~$##~$##~$#3"},
                             {"20260310##18:00:00", "1#~$#晚上#~$#0#~$##~$##~$#2"}},
                            {});
        std::vector<std::string> shownDays;
        c.book.m_view.showDay = [&](int y, int m, int d) {
            shownDays.push_back(std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d));
        };
        c.TickAt(9, 0, 0);
        if (noMissedReport) {
            EXPECT_TRUE(c.notices.empty());
            // Unreported, the reminder is kept as missed in the book and not as done.
            EXPECT_EQ(ParseReminderRecord(c.book.m_reminders["20260309##22:15:00"]).state, kReminderMissed);
        } else {
            // Yesterday's comes first: the order is by time across the days. The one already done
            // isn't reported again.
            ASSERT_EQ(c.notices.size(), 2u);
            EXPECT_EQ(c.notices[0].title, "未提醒03-09 22:15");
            EXPECT_EQ(c.notices[0].text, "昨晚");
            EXPECT_EQ(c.notices[0].link, "/usr/bin/never");
            EXPECT_EQ(c.notices[0].extra, "#DAYCLOCK:20260309##22:15:00|@!*|-q|@!*|");
            EXPECT_EQ(c.notices[1].title, "未提醒03-10 08:30");
            EXPECT_TRUE(c.runs.empty());  // a missed reminder's program is not run
            // Once reported they are stored done, so a later start doesn't report them again.
            EXPECT_EQ(c.StoredState("20260309##22:15:00"), kReminderDone);
            EXPECT_EQ(c.StoredState("20260310##08:30:00"), kReminderDone);
            // The day view is called for the day of every reminder reported, in the same order.
            EXPECT_EQ(shownDays, (std::vector<std::string>{"2026-3-9", "2026-3-10"}));
        }
        // Only the first check reports.
        c.book.SetReminder({2026, 3, 10, 8, 45, 0}, {1, "刚过", 0, "", "", 2}, TRUE);
        c.TickAt(9, 0, 5);
        EXPECT_EQ(c.notices.size(), noMissedReport ? 0u : 2u);
        // Set for a quarter of an hour before the present, it counts as missed at once, without a
        // notice, in both runs.
        EXPECT_EQ(ParseReminderRecord(c.book.m_reminders["20260310##08:45:00"]).state, kReminderMissed);
    }
}

TEST(ReminderTimer, TheLinkNamesTheReminderForTheNoticeMenu)
{
    ReminderNotice reminder;
    // The program comes from the notice's link, the key and parameters from the extra text; blanks
    // around the parameters are dropped.
    ASSERT_TRUE(ReadReminderLink("/usr/bin/notify", MakeReminderLink("20260309##08:30:00", " -v "), &reminder));
    EXPECT_EQ(reminder.key, "20260309##08:30:00");
    EXPECT_EQ(reminder.parameters, "-v");
    EXPECT_EQ(reminder.program, "/usr/bin/notify");
    // A doubled prefix and blanks around the key are accepted, and nothing between the separators
    // means no parameters.
    EXPECT_TRUE(ReadReminderLink("", "#DAYCLOCK: #DAYCLOCK:20260309##08:30:00 |@!*||@!*|", &reminder));
    EXPECT_EQ(reminder.key, "20260309##08:30:00");
    EXPECT_EQ(reminder.parameters, "");
    EXPECT_FALSE(ReadReminderLink("", "#DAYCLOCK:20260309##08:30:00", &reminder));    // no separator
    EXPECT_FALSE(ReadReminderLink("", " #DAYCLOCK:20260309##08:30:00|@!*|", &reminder));  // not at the start
}
