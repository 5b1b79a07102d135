// The schedule as the main window keeps it: a reminder falling due on the 5-second check reaches the
// reminder popup, which stays until closed, and the popup's menu acts on the schedule's tables.
#include "calendar/schedule_keeper.h"
#include "controls/notice_popup_dlg.h"
#include "platform/clock.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>

namespace {

// A started keeper at 09:00 on 10 March 2026, with its hidden popup and a reminder "开会" at 09:00:03.
class ScheduleKeeperTest : public ::testing::Test {
protected:
    ScheduleKeeperTest()
    {
        CReminderTimer::s_bFirstCheck = false;
        keeper.Start();
        popup = keeper.NoticePopup();
        keeper.Book().SetReminder({2026, 3, 10, 9, 0, 3}, {1, "开会", 0, "", "", 2}, TRUE);
    }
    // The 5-second check at that time of the day.
    void CheckAt(int hour, int minute, int second)
    {
        clock.SetLocalUnixSeconds(LocalSecondsOf(2026, 3, 10, hour, minute, second));
        keeper.SendMessage(WM_TIMER, CReminderTimer::kTimerId);
    }

    ClockOverride clock{0, LocalSecondsOf(2026, 3, 10, 9, 0)};
    CScheduleKeeper keeper{nullptr};
    CNoticePopupDlg* popup = nullptr;
};

}  // namespace

TEST_F(ScheduleKeeperTest, ADueReminderShowsInItsPopupAndTheMenuSnoozesIt)
{
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    CheckAt(9, 0, 5);
    ASSERT_EQ(popup->Notices().Count(), 1);
    EXPECT_EQ(popup->Notices().Items()[0].title, "提醒时间 09:00:03");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(ParseReminderRecord(keeper.Book().m_reminders["20260310##09:00:03"]).state, kReminderDone);

    // Reminder notices never expire: the display tick only stops its timer.
    clock.SetLocalUnixSeconds(LocalSecondsOf(2026, 3, 10, 10, 0));
    popup->OnDisplayTick();
    EXPECT_EQ(popup->Notices().Count(), 1);

    ASSERT_TRUE(ReadReminderLink(popup->Notices().Items()[0].link, popup->Notices().Items()[0].extra,
                                 &keeper.ReminderMenu()->m_reminder));
    keeper.ReminderMenu()->OnReminderCommand(33153);
    EXPECT_EQ(keeper.Book().m_pending, std::vector<std::string>{"20260310##10:05:00"});
    EXPECT_EQ(popup->Notices().Count(), 0);
    EXPECT_FALSE(popup->isVisible());
}

namespace {

// Counts the times a widget is hidden.
class HideCounter : public QObject {
public:
    int hides = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) ++hides;
        return false;
    }
};

}  // namespace

TEST_F(ScheduleKeeperTest, ANewReminderSlidesTheShownPopupInAgainWithoutHidingIt)
{
    keeper.Book().SetReminder({2026, 3, 10, 9, 1, 0}, {1, "打电话", 0, "", "", 2}, TRUE);
    CheckAt(9, 0, 5);
    ASSERT_TRUE(popup->isVisible());
    popup->move(popup->RestingGeometry().topLeft());
    popup->OnDisplayTick();  // it rests: the display timer stops at once
    ASSERT_TRUE(popup->IsClosed());

    // Hiding and showing it again would let a window manager drop its stay-on-top state.
    HideCounter counter;
    popup->installEventFilter(&counter);
    CheckAt(9, 1, 2);
    EXPECT_EQ(popup->Notices().Count(), 2);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(counter.hides, 0);
    EXPECT_GT(popup->y(), popup->RestingGeometry().y());  // sliding up again from below
    popup->removeEventFilter(&counter);
}
