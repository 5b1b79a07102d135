// The schedule folder's caption from today's note and reminders.
#include "mainwnd/schedule_folder_caption.h"

#include <gtest/gtest.h>

TEST(ScheduleFolderCaption, NamesTodaysNoteAndCountsTodaysReminders)
{
    using Map = std::map<std::string, std::string>;
    const std::string today = "20261214";
    const Map twoToday = {
        {"20261214##09:00:00", "r"}, {"20261214##15:30:00", "r"}, {"20261215##09:00:00", "r"}};
    struct Case {
        Map notes, reminders;
        const char* caption;
    };
    const Case cases[] = {
        {{}, {}, "日程安排提醒"},
        {{}, twoToday, "日程安排提醒"},                      // reminders without a note entry do not count
        {{{"20261213", "昨天"}}, twoToday, "日程安排提醒"},  // another day's note
        {{{today, ""}}, twoToday, "日程安排提醒 - [今日2条提醒]"},
        {{{today, "交报告"}}, {}, "日程安排提醒-[今日记事]交报告"},
        {{{today, "下午三点开会讨论"}}, {}, "日程安排提醒-[今日记事]下午三点.."},
        {{{today, "下午三点开会"}}, twoToday, "日程安排提醒-[记事]下午.. [2提醒]"},
        {{{today, ""}}, {}, "日程安排提醒"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScheduleFolderCaption(c.notes, c.reminders, today), c.caption);
}
