// Speed figures of the buddy views: an entry storm that reaches the buddy tree through the buddy
// panel, and the rebuild of the tree from the host list.
#include "entry_storm.h"
#include "support/panel_without_engine.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // The buddy panel is a widget; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::printf("== entry storm into the buddy tree\n");
    for (const bool withMac : {true, false}) {
        PanelWithoutEngine panel;
        StormRig rig(panel);
        panel.CreateViews();
        panel.m_bViewFilled = 1;
        RunEntryStorm(panel, rig, withMac, ", into the buddy tree");
        const auto start = std::chrono::steady_clock::now();
        panel.SwitchViewStyle();
        const double rebuild =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("view rebuild %-60s %10.1f ms  (%zu rows)\n", "5000 hosts into the buddy tree",
                    rebuild * 1000, panel.DescribeBuddyView().size());
        panel.DeleteAllBuddies();
    }
    return 0;
}
