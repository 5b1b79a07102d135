// The automatic away status: the idle check against the settings' limit, driven by a fake clock and
// a fake last input.
#include "main_dlg_timers_fixture.h"
#include "platform/clock.h"
#include "platform/idle_time.h"

namespace {

constexpr DWORD kMinute = 60000;
// Compared with what TakeAnnouncements returns, the low byte of a datagram's fifth colon-separated
// field, so option bits in the higher bytes play no part.
constexpr DWORD kBrEntry = 0x01;
constexpr DWORD kBrExit = 0x02;
constexpr DWORD kBrAbsence = 0x04;

class IdleCheckTest : public MainDlgTimersTest {
protected:
    void SetUp() override
    {
        // These must be set before OpenWindow, whose initialisation arms the idle timer only if
        // AutoChangeStatus is on. The limit is 5 minutes, and choice 0 leads to StatusIndex 1.
        settings.AutoChangeStatus = 1;
        settings.ChangeStautsTime = 5;
        settings.OptChangeStauts = 0;
        OpenWindow();
        window->SetLastInputSource([this](LASTINPUTINFO* info) {
            info->dwTime = lastInput;
            return inputKnown;
        });
    }

    // The check at a moment idle milliseconds after the last input.
    void CheckAfterIdle(DWORD idle)
    {
        // The DWORD sum is taken modulo 2^32, which lets a test place the clock past the tick
        // wrap. Sending the timer message by hand spares the real wait.
        clock.SetTick(lastInput + idle);
        window->SendMessage(WM_TIMER, kIdleCheckTimer);
    }

    ClockOverride clock{0, 0};
    DWORD lastInput = 1000;
    BOOL inputKnown = TRUE;
};

}  // namespace

TEST_F(IdleCheckTest, GoesAwayAtTheLimitAndComesBackAfterInput)
{
    struct Step {
        DWORD idle;
        int statusIndex, absent;
        BOOL autoAway;
        std::vector<DWORD> announced;
    };
    // The steps share one window, so each starts from the state the previous one left. 299999 ms
    // idle does nothing and 300000 ms switches; the later drop to 30 seconds means there was new
    // input, which ends the absence.
    const std::vector<Step> steps = {
        {5 * kMinute - 1, 0, 0, FALSE, {}}, {5 * kMinute, 1, 1, TRUE, {kBrAbsence}},
        {9 * kMinute, 1, 1, TRUE, {}},  // already away: no second announcement
        {30000, 0, 0, FALSE, {kBrEntry}},   {2 * kMinute, 0, 0, FALSE, {}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        CheckAfterIdle(steps[i].idle);
        EXPECT_EQ(settings.StatusIndex, steps[i].statusIndex);
        EXPECT_EQ(settings.ABSENCECHECK_STR, steps[i].absent);
        EXPECT_EQ(window->m_bAutoAway, steps[i].autoAway);
        EXPECT_EQ(TakeAnnouncements(), steps[i].announced);
    }
    EXPECT_EQ(settings.AbsenceIndex, 0);
}

TEST_F(IdleCheckTest, TheChosenStatusIsTakenAndOutOfRangeChoicesNeverSwitch)
{
    struct Case {
        int choice;
        int statusIndex;
        DWORD invisibleBit;
        std::vector<DWORD> announced;  // invisible: plain IPMSG clients are told the user left
    };
    // Choice 7 gives index 8, one more than the choice. Choice 8 leaves the index at 0 and sets
    // bit 0x40 instead; 9 and -1 lie just outside the range.
    for (const Case& c : {Case{7, 8, 0, {kBrAbsence}}, Case{8, 0, 0x40, {kBrEntry, kBrExit}},
                          Case{9, 0, 0, {}}, Case{-1, 0, 0, {}}}) {
        SCOPED_TRACE(c.choice);
        // Each case has to start online and not automatically away. What this reset announces is
        // discarded, so the comparison below sees the check's own announcements.
        window->SendMessage(WM_COMMAND, ID_STATUS_ONLINE);
        window->m_bAutoAway = FALSE;
        TakeAnnouncements();
        settings.OptChangeStauts = c.choice;
        CheckAfterIdle(6 * kMinute);
        EXPECT_EQ(settings.StatusIndex, c.statusIndex);
        EXPECT_EQ(settings.StatusValue & 0x40, c.invisibleBit);
        EXPECT_EQ(TakeAnnouncements(), c.announced);
    }
}

TEST_F(IdleCheckTest, IdleTimeIsAnUnsignedDifferenceAcrossTheTickWrap)
{
    lastInput = 0xFFFFF000;
    CheckAfterIdle(0x2000);  // the tick count wrapped to 0x1000: 8 seconds idle, not 49 days
    EXPECT_FALSE(window->m_bAutoAway);
    // 0xFFFFF000 + 300000 wraps to 295904, yet the unsigned difference is still exactly the limit.
    CheckAfterIdle(5 * kMinute);
    EXPECT_TRUE(window->m_bAutoAway);
}

TEST_F(IdleCheckTest, AnUnknownLastInputChangesNothing)
{
    inputKnown = FALSE;
    CheckAfterIdle(6 * kMinute);
    EXPECT_FALSE(window->m_bAutoAway);
    EXPECT_TRUE(TakeAnnouncements().empty());

    inputKnown = TRUE;
    CheckAfterIdle(6 * kMinute);
    ASSERT_TRUE(window->m_bAutoAway);
    inputKnown = FALSE;
    // Were it known, this input at the clock's present moment would end the absence; unknown, it
    // must leave the user away.
    lastInput += 6 * kMinute;
    CheckAfterIdle(0);
    EXPECT_TRUE(window->m_bAutoAway);
    EXPECT_EQ(settings.StatusIndex, 1);
}

TEST(IdleTimeOffscreenTest, WithoutAnXServerTheLastInputIsUnknown)
{
    LASTINPUTINFO info;
    // A marker value: the failed call must leave dwTime untouched.
    info.dwTime = 1234;
    EXPECT_FALSE(GetLastInputInfo(&info));
    EXPECT_EQ(info.dwTime, 1234u);
}
