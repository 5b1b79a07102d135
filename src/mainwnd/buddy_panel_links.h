#pragma once
// What a buddy panel tells the application shell above it: that it was made, so that the shell can
// give its engine the shell's port and register the panel's group rules with it, and that it goes,
// after its engine stopped using that port. The shell registers the links; without them a panel stays
// the port of its own engine, which answers only for the buddy views, the main window, the notices and
// the sounds, and group commands go unanswered.
#include <functional>

class CBuddyPanelDlg;

struct BuddyPanelLinks {
    std::function<void(CBuddyPanelDlg& panel)> made;
    std::function<void(CBuddyPanelDlg& panel)> going;
};

void RegisterBuddyPanelLinks(BuddyPanelLinks links);
const BuddyPanelLinks& GetBuddyPanelLinks();
