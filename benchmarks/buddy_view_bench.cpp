// Speed figures of the buddy views: entry storms that reach the buddy tree or the buddy list through
// the buddy panel, the rebuild of the tree from the host list, and the refill after a view switch.
#include "entry_storm.h"
#include "support/panel_without_engine.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

template <typename Work>
double Milliseconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void PrintFigure(const char* what, const std::string& name, double ms, std::size_t rows)
{
    std::printf("%-12s %-60s %10.1f ms  (%zu rows)\n", what, name.c_str(), ms, rows);
}

// A storm into the view that `showMode` selects (1 tree, 0 list), with `groups` announced groups,
// then a rebuild of that view and a refill after switching to the other view.
void RunView(bool withMac, int showMode, int groups, int autoWidth)
{
    PanelWithoutEngine panel;
    StormRig rig(panel);
    rig.settings.MembersShowMode = showMode;
    rig.settings.AutoWidth = autoWidth;
    panel.CreateViews();
    panel.m_bViewFilled = 1;
    const std::string view =
        showMode != 0 ? "buddy tree" : std::string("buddy list") + (autoWidth ? ", AutoWidth" : "");
    const std::string where = ", " + std::to_string(groups) + " groups, into the " + view;
    RunEntryStorm(panel, rig, withMac, where.c_str(), groups);
    const double rebuild = Milliseconds([&] { panel.SwitchViewStyle(); });
    PrintFigure("view rebuild", std::to_string(kCrowd) + " hosts" + where, rebuild,
                panel.DescribeBuddyView().size());
    rig.settings.MembersShowMode = showMode != 0 ? 0 : 1;
    const double other = Milliseconds([&] { panel.SwitchViewStyle(); });
    PrintFigure("view switch", std::string("to the ") + (showMode != 0 ? "list" : "tree") + where, other,
                panel.DescribeBuddyView().size());
    rig.settings.MembersShowMode = showMode;
    const double back = Milliseconds([&] { panel.SwitchViewStyle(); });
    PrintFigure("view switch", "back" + where, back, panel.DescribeBuddyView().size());
    const double refill = Milliseconds([&] { panel.RefillBuddyView(TRUE); });
    PrintFigure("refill", "with memo names" + where, refill, panel.DescribeBuddyView().size());
    panel.DeleteAllBuddies();
}

}  // namespace

int main(int argc, char** argv)
{
    // The buddy panel is a widget; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::printf("== entry storms into the buddy views\n");
    for (const bool withMac : {true, false})
        RunView(withMac, 1, 1, 0);
    RunView(true, 1, 500, 0);
    RunView(true, 0, 1, 0);
    RunView(true, 0, 1, 1);
    return 0;
}
