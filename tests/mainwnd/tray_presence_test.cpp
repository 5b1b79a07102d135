#include "mainwnd/tray_presence.h"

#include <gtest/gtest.h>

TEST(TrayPresence, TheIconAndTheWindowFollowTheTray)
{
    struct Case {
        const char* what;
        TrayView now;
        TrayStep step;
    };
    const Case cases[] = {
        {"a tray appears", {.trayAvailable = true}, TrayStep::kAddIcon},
        {"a tray appears while the window waits minimised",
         {.trayAvailable = true, .windowMinimised = true},
         TrayStep::kAddIconAndPutAway},
        {"the tray goes", {.iconAdded = true}, TrayStep::kLeaveTray},
        {"the tray goes while the window is minimised",
         {.iconAdded = true, .windowMinimised = true},
         TrayStep::kLeaveTray},
        {"the tray stays",
         {.trayAvailable = true, .iconAdded = true, .windowMinimised = true},
         TrayStep::kNone},
        {"no tray all along", {.windowMinimised = true}, TrayStep::kNone},
        {"the icon put away by the boss key stays away",
         {.trayAvailable = true, .iconAdded = true, .iconPutAway = true},
         TrayStep::kNone},
        {"nor does the tray's departure touch it", {.iconAdded = true, .iconPutAway = true}, TrayStep::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextTrayStep(c.now), c.step) << c.what;
}
