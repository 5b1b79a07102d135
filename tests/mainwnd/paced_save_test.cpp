// A store written at most once an interval: what comes within it waits for its end, and a write at
// the user's hand goes at once, taking what waited with it.
#include "mainwnd/paced_save.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(PacedSave, WritesOnceAnIntervalWhateverComesWithinIt)
{
    int writes = 0;
    PacedSave save(300, [&writes] { ++writes; });
    save.Soon();
    EXPECT_EQ(writes, 1);  // nothing written before: at once
    for (int i = 0; i < 1000; ++i) save.Soon();
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(QTest::qWaitFor([&writes] { return writes == 2; }, 5000));  // at the interval's end

    save.Soon();  // within the interval after that write: waits
    EXPECT_EQ(writes, 2);
    save.Now();
    EXPECT_EQ(writes, 3);
    QTest::qWait(600);
    EXPECT_EQ(writes, 3);  // what waited went with it, and nothing more came
}
