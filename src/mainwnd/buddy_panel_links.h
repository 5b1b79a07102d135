#pragma once
// What a buddy panel tells the application shell above it: that it was made, so that the shell can
// give its engine the shell's port and make and register its handlers (the group rules and the
// engine's companions: files, pictures, voice, assistance, the plug-in data channel); that its window
// is set up (its notice popup exists); that a buddy came online in its views, which the group rooms
// show too; and that it goes, after its engine stopped using that port and those handlers; and that the
// user asks for the shares of everybody. The shell registers the links; without them a panel stays the
// port of its own engine, which answers only for the buddy views, their notices and unread queue, the
// engine's handlers are the quiet ones and the share button is greyed.
#include <functional>

class CBuddyPanelDlg;
class ShellServices;
struct BuddyRecord;

struct BuddyPanelLinks {
    // What the panel and its main window ask of the shell, handed to every panel made while the links
    // stand; the shell takes it back from its panels when it goes.
    ShellServices* shell = nullptr;
    std::function<void(CBuddyPanelDlg& panel)> made;
    std::function<void(CBuddyPanelDlg& panel)> started;
    std::function<void(CBuddyPanelDlg& panel, BuddyRecord* buddy)> buddyOnline;
    std::function<void(CBuddyPanelDlg& panel)> going;
    // The panel's share button: the window of everybody's shares that need no password.
    std::function<void()> showPublicShares;
};

void RegisterBuddyPanelLinks(BuddyPanelLinks links);
const BuddyPanelLinks& GetBuddyPanelLinks();
