#include "net/sound_allowance.h"

#include <gtest/gtest.h>

namespace {

// A sound asked for on each of a minute's datagrams: each class gets a few, spaced by its gap (the
// tick count wrapping on the way), and a flood of strangers never takes a buddy's sound.
TEST(SoundAllowance, EachClassOfSenderHasItsOwnGapBetweenSounds)
{
    struct Case {
        const char* what;
        SourceClass sender;
        DWORD gapMs;
    };
    const Case cases[] = {
        {"strangers", SourceClass::kStranger, SoundAllowance::kStrangerGapMs},
        {"listed hosts", SourceClass::kListed, SoundAllowance::kListedGapMs},
        {"marked hosts", SourceClass::kMarked, SoundAllowance::kMarkedGapMs},
    };
    constexpr DWORD kMinuteMs = 60000, kStepMs = 10, kStart = 0xFFFFFFFF - 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundAllowance allowance;
        DWORD allowed = 0;
        for (DWORD at = 0; at < kMinuteMs; at += kStepMs)
            allowed += allowance.Allow(c.sender, kStart + at);
        EXPECT_EQ(allowed, kMinuteMs / c.gapMs);
    }
    SoundAllowance allowance;
    ASSERT_TRUE(allowance.Allow(SourceClass::kStranger, 1000));
    EXPECT_FALSE(allowance.Allow(SourceClass::kStranger, 1001));
    EXPECT_TRUE(allowance.Allow(SourceClass::kMarked, 1001));
    EXPECT_TRUE(allowance.Allow(SourceClass::kListed, 1001));
}

}  // namespace
