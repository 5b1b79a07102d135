// Speed figures of the buddy views: entry storms that reach the buddy tree or the buddy list through
// the buddy panel, the rebuild of the tree from the host list, the refill after a view switch, and the
// cost of one entry of a flood as the host list grows to its bound.
#include "entry_storm.h"
#include "net/engine/host_list_bounds.h"
#include "support/panel_over_test_engine.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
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
    PanelOverTestEngine panel;
    StormRig rig(panel.engine);
    rig.settings.MembersShowMode = showMode;
    rig.settings.AutoWidth = autoWidth;
    panel.CreateViews();
    panel.m_bViewFilled = 1;
    const std::string view =
        showMode != 0 ? "buddy tree" : std::string("buddy list") + (autoWidth ? ", AutoWidth" : "");
    const std::string where = ", " + std::to_string(groups) + " groups, into the " + view;
    RunEntryStorm(panel.engine, rig, withMac, where.c_str(), groups);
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
    panel.engine.DeleteAllBuddies();
}

// Takes in the entries as the socket would hand them over; the milliseconds it took.
double TakeIn(CMsgEngine& engine, StormRig& rig, std::deque<SentDatagram> entries)
{
    rig.manager.incoming = std::move(entries);
    return Milliseconds([&] {
        TakeInQueued(engine, rig);
        engine.OnTimer(kEntryAnswerTimer);
    });
}

// The cost of one entry as the list grows: the tree filled with `listed` hosts, each at an address of
// its own, then floods of new hosts that the bounds make room for: one address on ever new ports, and
// ever new addresses (beyond the bound in all once the list is full).
void RunFlood(int listed)
{
    constexpr int kFlood = 5000;
    PanelOverTestEngine panel;
    StormRig rig(panel.engine);
    rig.settings.MembersShowMode = 1;
    panel.CreateViews();
    panel.m_bViewFilled = 1;
    TakeIn(panel.engine, rig, CrowdEntries(listed, true));
    std::deque<SentDatagram> ports, addresses;
    for (int i = 0; i < kFlood; ++i) {
        ports.push_back(CrowdEntry(listed + i, true, "group", CrowdAddress(listed), htons(1024 + i)));
        addresses.push_back(
            CrowdEntry(2 * listed + kFlood + i, true, "group", CrowdAddress(listed + 1 + i), htons(2425)));
    }
    const double onePorts = TakeIn(panel.engine, rig, std::move(ports));
    const int afterPorts = panel.engine.Hosts().GetCount();
    const double manyAddresses = TakeIn(panel.engine, rig, std::move(addresses));
    std::printf(
        "host flood   %6d listed: %5d entries on new ports of one address %7.1f us each (%d listed), "
        "%5d from new addresses %7.1f us each (%d listed)\n",
        listed, kFlood, onePorts * 1000 / kFlood, afterPorts, kFlood, manyAddresses * 1000 / kFlood,
        panel.engine.Hosts().GetCount());
    panel.engine.DeleteAllBuddies();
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
    std::printf("== floods of new hosts into a host list of growing size, through the buddy tree\n");
    for (const int listed : {1000, 5000, kHostsInAll})
        RunFlood(listed);
    return 0;
}
