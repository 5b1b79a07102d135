#pragma once
// Shortcuts that start the program, as freedesktop.org desktop entries: on the desktop, or in the
// applications menu.
#include <string>

enum class ShortcutPlace { kDesktop, kApplicationsMenu };

// The desktop folder of the user's XDG_DESKTOP_DIR (user-dirs.dirs), else ~/Desktop; or
// ~/.local/share/applications (under $XDG_DATA_HOME).
std::string ShortcutFolder(ShortcutPlace place);

// Writes "<name>.desktop" into the place's folder (made when missing), starting the program; the one
// on the desktop may be run, as desktops require of launchers. False when it cannot be written.
bool WriteProgramShortcut(ShortcutPlace place, const std::string& name, const std::string& programPath);
