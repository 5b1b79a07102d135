#pragma once
// The user's folders as the desktop defines them, as GBK paths.
#include <string>

// $HOME, or the home of the user's account entry when HOME is not set.
std::string HomeFolder();

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string UserDataHome();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string UserConfigHome();
