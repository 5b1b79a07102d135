// The batch editor's rules: the form's refusals (nothing stored after any of them), the days each mode
// names on solar and lunar dates, and the notes and reminders added to them with one save at the end.
#include "calendar/schedule_batch_rules.h"

#include "platform/clock.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

namespace {

// The members are built in this order: the clock is fixed before the book exists, the book takes
// the store's address, and the batch takes the book. The question callback holds this, so it
// records into the same object's lists.
struct Batch {
    Batch() : clock(0, LocalSecondsOf(2026, 3, 10, 9, 0, 0)) {}
    ClockOverride clock;
    RecordingScheduleStore store;
    CScheduleBook book{&store};
    std::vector<std::string> asked;
    std::vector<bool> answers;  // in turn; Yes when none is left
    ScheduleBatch batch{book, [this](const std::string& question) {
                            asked.push_back(question);
                            // Each question uses up the front answer: {false, true} keeps the
                            // first reminder asked about, replaces the second, and replaces
                            // whatever is asked about later.
                            if (answers.empty()) return true;
                            const bool answer = answers.front();
                            answers.erase(answers.begin());
                            return answer;
                        }};
};

// A reminder form of that mode over the date, the start and the end ("YYYY-MM-DD").
ScheduleBatchForm Form(int mode, const char* date, const char* start = "2026-03-10", const char* end = "2026-03-10")
{
    ScheduleBatchForm form;
    form.category = kBatchReminders;
    form.mode = mode;
    const char* dates[3] = {date, start, end};
    // Both arrays list the date, the start and the end in the same order, so one loop fills all
    // nine texts. The cuts are at fixed places, so months need two digits: "2026-03-10" gives
    // "2026", "03" and "10".
    std::string* fields[3] = {form.date, form.start, form.end};
    for (int group = 0; group < 3; ++group) {
        const std::string text(dates[group]);
        fields[group][0] = text.substr(0, 4);
        fields[group][1] = text.substr(5, 2);
        fields[group][2] = text.substr(8);
    }
    // The rest makes a form that passes: a prompt text is present, which is enough without a
    // program.
    form.hour = 8;
    form.fields.prompt = 1;
    form.fields.text = "交房租";
    return form;
}

// Writes each day as one number, so 10 March 2026 becomes 20260310, and joins them with blanks in
// the order given; no days give an empty text.
std::string Listed(const std::vector<ScheduleBatchDay>& days)
{
    std::string text;
    for (const ScheduleBatchDay& day : days)
        text += (text.empty() ? "" : " ") + std::to_string(day.year * 10000 + day.month * 100 + day.day);
    return text;
}

}  // namespace

TEST(ScheduleBatch, EachModeNamesItsDays)
{
    // A mode reads only some parts of the three dates. Solar yearly takes month and day, so
    // 1999-02-29 passes though 1999 had no such day, and 2008 to 2012 yields just the leap years.
    // Solar monthly counts whole months: from 2025-11-20 the 15th of November is still named. A
    // 31st skips the shorter months, and an end before the start gives no days without being a
    // refusal.
    struct Case {
        int mode;
        const char *date, *start, *end, *days;
    } cases[] = {
        {kBatchSolarDate, "2026-03-10", "2026-03-10", "2026-03-10", "20260310"},
        {kBatchSolarYearly, "1999-02-29", "2008-01-01", "2012-01-01", "20080229 20120229"},
        {kBatchSolarMonthly, "2026-01-31", "2026-01-01", "2026-06-01", "20260131 20260331 20260531"},
        {kBatchSolarMonthly, "2026-01-15", "2025-11-20", "2026-02-01", "20251115 20251215 20260115 20260215"},
        // 2026-03-01 is a Sunday: 7 names Sundays, 1 Mondays.
        {kBatchWeekly, "2026-01-07", "2026-03-01", "2026-03-14", "20260301 20260308"},
        {kBatchWeekly, "2026-01-01", "2026-03-01", "2026-03-14", "20260302 20260309"},
        {kBatchDaily, "2026-01-01", "2026-02-27", "2026-03-02", "20260227 20260228 20260301 20260302"},
        {kBatchDaily, "2026-01-01", "2026-03-02", "2026-03-01", ""},
        // Lunar dates: the mid-autumn festival of 2025; the lunar new years 2023 to 2026; the 30th of the
        // twelfth month, which lunar 2024 lacks; the first of the months of lunar 2026's spring.
        {kBatchLunarDate, "2025-08-15", "2026-03-10", "2026-03-10", "20251006"},
        {kBatchLunarYearly, "2000-01-01", "2023-05-05", "2026-05-05", "20230122 20240210 20250129 20260217"},
        {kBatchLunarYearly, "2000-12-30", "2023-05-05", "2024-05-05", "20240209"},
        {kBatchLunarMonthly, "2000-01-01", "2026-01-05", "2026-03-05", "20260217 20260319 20260417"},
    };
    for (const Case& c : cases) {
        std::vector<ScheduleBatchDay> days;
        // False means that no refusal came back, which holds even where the list is empty.
        EXPECT_FALSE(CollectBatchDays(Form(c.mode, c.date, c.start, c.end), &days)) << c.mode << " " << c.date;
        EXPECT_EQ(Listed(days), c.days) << c.mode << " " << c.date << " " << c.start;
    }
}

TEST(ScheduleBatch, RefusesABadFormAndStoresNothing)
{
    // Each change breaks one rule of a form that would otherwise pass, and focus is the control
    // the refusal points at.
    struct Case {
        const char* what;
        void (*change)(ScheduleBatchForm&);
        const char* message;
        int focus;
    } cases[] = {
        {"year before the calendar", [](ScheduleBatchForm& f) { f.date[0] = "1900"; },
         "请输入一个在 1901 和 2050 之间的整数。", IDC_BATCH_YEAR},
        {"end day not a number", [](ScheduleBatchForm& f) { f.end[2] = "3x"; }, "请输入一个在 1 和 31 之间的整数。",
         IDC_BATCH_END_DAY},
        {"start month blank", [](ScheduleBatchForm& f) { f.start[1] = " "; }, "请输入一个在 1 和 12 之间的整数。",
         IDC_BATCH_START_MONTH},
        {"no category", [](ScheduleBatchForm& f) { f.category = -1; }, "您还没有选择安排与提醒类别.",
         IDC_BATCH_CATEGORY},
        {"no mode", [](ScheduleBatchForm& f) { f.mode = -1; }, "您还没有选择安排与提醒方式.", IDC_BATCH_MODE},
        {"blank note",
         [](ScheduleBatchForm& f) {
             // A category that includes notes needs a note, and blanks and line breaks alone count
             // as none.
             f.category = kBatchNotesAndReminders;
             f.note = " \r\n";
         },
         "您安排与提醒类别中选择了安排或安排与提醒,请输入安排内容!", IDC_BATCH_NOTE},
        {"neither prompt nor program", [](ScheduleBatchForm& f) { f.fields.text.clear(); },
         "提示内容或命令名称至少要填一项!", IDC_BATCH_PROMPT_TEXT},
        {"30 February",
         [](ScheduleBatchForm& f) {
             f.date[1] = "2";
             f.date[2] = "30";
         },
         "日期输入不对,请重新输入.", IDC_BATCH_DAY},
        {"a 30th the lunar month lacks",
         [](ScheduleBatchForm& f) {
             f.mode = kBatchLunarDate;
             f.date[0] = "2024", f.date[1] = "12", f.date[2] = "30";
         },
         "日期输入不对,请重新输入.", IDC_BATCH_DAY},
        {"weekday 8",
         [](ScheduleBatchForm& f) {
             // 8 would do as a day of the month; it is the weekly mode that limits this field to 1
             // to 7.
             f.mode = kBatchWeekly;
             f.date[2] = "8";
         },
         "请输入周一至周七,数学必须界于 1 - 7 之间!", IDC_BATCH_DAY},
        {"start day past its month",
         [](ScheduleBatchForm& f) {
             f.mode = kBatchDaily;
             f.start[1] = "02", f.start[2] = "29";
         },
         "输入日期不正确,这个月日期最多是 28 天", IDC_BATCH_START_DAY},
        {"end day past its month",
         [](ScheduleBatchForm& f) {
             // Form's day 10 is no weekday, so it becomes 3 first; otherwise the weekday message
             // could come instead of the one about April's 30 days.
             f.mode = kBatchWeekly;
             f.date[2] = "3";
             f.end[1] = "04", f.end[2] = "31";
         },
         "输入日期不正确,这个月日期最多是 30 天", IDC_BATCH_END_DAY},
    };
    for (const Case& c : cases) {
        // Each case gets its own store and book, so the emptiness checks below speak for this form
        // alone.
        Batch b;
        ScheduleBatchForm form = Form(kBatchSolarDate, "2026-03-10");
        c.change(form);
        const auto refused = b.batch.Apply(form);
        ASSERT_TRUE(refused) << c.what;
        EXPECT_EQ(refused->message, c.message) << c.what;
        EXPECT_EQ(refused->focus, c.focus) << c.what;
        EXPECT_TRUE(b.book.m_reminders.empty() && b.book.m_notes.empty()) << c.what;
        EXPECT_TRUE(b.store.values.empty() && b.store.saves == 0) << c.what;
    }
}

TEST(ScheduleBatch, AddsNotesBeforeOldOnesAndAsksBeforeReplacingAReminder)
{
    Batch b;
    b.book.SetDayNote(2026, 3, 12, "旧记事", TRUE);
    ReminderRecord old;
    old.text = "旧提醒";
    // Both old reminders sit at 08:00:00, the hour Form sets, so the batch meets them on the 12th
    // and the 13th.
    b.book.SetReminder({2026, 3, 12, 8, 0, 0}, old, TRUE);
    b.book.SetReminder({2026, 3, 13, 8, 0, 0}, old, TRUE);
    // The setup saves too, so the count restarts here to cover Apply alone.
    b.store.saves = 0;

    ScheduleBatchForm form = Form(kBatchDaily, "2026-01-01", "2026-03-11", "2026-03-14");
    form.category = kBatchNotesAndReminders;
    // The trailing line break and blank are dropped before storing. On the 12th a line break and
    // the old note follow the new one, although that day's reminder is kept.
    form.note = "值班\r\n ";
    form.fields.run = 1;
    form.fields.program = "backup.sh";
    b.answers = {false, true};  // keep the 12th's reminder, replace the 13th's
    std::vector<ScheduleBatchDay> days;
    EXPECT_FALSE(b.batch.Apply(form, &days));
    EXPECT_EQ(days.size(), 4u);

    // The 11th and the 14th held no reminder, so nothing is asked for them.
    EXPECT_EQ(b.asked, (std::vector<std::string>{"2026年03月12日 08时00分00秒 的提醒已存在,您是否要替换?",
                                                 "2026年03月13日 08时00分00秒 的提醒已存在,您是否要替换?"}));
    EXPECT_EQ(b.book.GetDayNote(2026, 3, 12), "值班\r\n旧记事");
    EXPECT_EQ(b.book.GetDayNote(2026, 3, 11), "值班");
    EXPECT_EQ(b.store.values[kDayNotesKey]["20260312"], "值班\r\n旧记事");
    const auto& stored = b.store.values[kRemindersKey];
    EXPECT_EQ(ParseReminderRecord(stored.at("20260312##08:00:00")).text, "旧提醒");
    const ReminderRecord replaced = ParseReminderRecord(stored.at("20260313##08:00:00"));
    EXPECT_EQ(replaced.text, "交房租");
    EXPECT_EQ(replaced.program, "backup.sh");
    EXPECT_EQ(replaced.state, kReminderPending);
    // One kept, one replaced and two new make four. Replacing leaves no second pending entry for
    // the 13th.
    EXPECT_EQ(stored.size(), 4u);
    EXPECT_EQ(b.book.m_dayIndex.size(), 4u);
    EXPECT_EQ(b.book.m_pending.size(), 4u);
    // Every entry is written as it is added; the store is saved whole once, after the last.
    EXPECT_EQ(b.store.saves, 1);
}

TEST(ScheduleBatch, ModesLayTheirFieldsOut)
{
    // Index 0 is the year, 1 the month and 2 the day; a flag tells whether the mode uses that
    // field. Weekly needs only the third date field, as a weekday, along with the start and end
    // days.
    const ScheduleBatchLayout weekly = BatchModeLayout(kBatchWeekly);
    EXPECT_STREQ(weekly.labels[2], "星期几");
    EXPECT_FALSE(weekly.date[0] || weekly.date[1]);
    EXPECT_TRUE(weekly.date[2] && weekly.start[2] && weekly.end[2]);
    EXPECT_NE(std::string(weekly.hint).find("7表示周日"), std::string::npos);
    const ScheduleBatchLayout lunarMonthly = BatchModeLayout(kBatchLunarMonthly);
    EXPECT_STREQ(lunarMonthly.labels[1], "农历月");
    // Months are the unit here, so the start's month counts and its day does not.
    EXPECT_TRUE(lunarMonthly.start[1] && !lunarMonthly.start[2]);
    EXPECT_TRUE(BatchModeLayout(-1).unchanged);
    EXPECT_FALSE(BatchModeLayout(kBatchDaily).unchanged);
}
