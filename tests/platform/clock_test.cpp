#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, OverrideDrivesTickAndLocalTime)
{
    {
        ClockOverride clock(0xFFFFFF00u, 1228521600);  // 2008-12-06 00:00:00 local
        EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
        clock.AdvanceMs(0x200);
        EXPECT_EQ(GetTickCount(), 0x100u);  // wraps like the system tick count
        EXPECT_EQ(LocalUnixSeconds(), 1228521600);
        const std::tm now = LocalNow();
        EXPECT_EQ(now.tm_year + 1900, 2008);
        EXPECT_EQ(now.tm_mon + 1, 12);
        EXPECT_EQ(now.tm_mday, 6);
        EXPECT_EQ(now.tm_sec, 0);
    }
    // Without an override the system clock answers again.
    EXPECT_GT(LocalUnixSeconds(), 1700000000);
}
