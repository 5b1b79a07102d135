#pragma once
// The main window's place as the desktop's tray comes and goes: with a tray, the icon stands for the
// program and the window leaves the taskbar; without one, the window is on the taskbar. A window put
// away in the tray waits minimised on the taskbar while the tray is gone, and a minimised window goes
// into the tray when one appears, as minimising puts it there whenever there is a tray.
enum class TrayStep {
    kNone,
    kAddIcon,            // a tray is there and the icon is not: add it
    kAddIconAndPutAway,  // ... and the minimised window goes into the tray
    kLeaveTray,          // the tray went: drop the icon and come back to the taskbar
};

struct TrayView {
    bool trayAvailable = false;
    bool iconAdded = false;
    bool iconPutAway = false;  // the icon taken away on purpose (the boss key): it stays away
    bool windowMinimised = false;
};

TrayStep NextTrayStep(const TrayView& now);
