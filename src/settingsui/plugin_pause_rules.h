#pragma once
// The installed plug-ins as the plug-in page and manager show them, and the paused text they edit:
// the class texts of the plug-ins that stay stopped, each followed by "|". A change there takes
// effect when the program next starts and loads its plug-ins.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One row: a running plug-in (its own settings can be opened) or one that was paused at start.
struct PluginRow {
    std::string name;
    std::string author;
    std::string description;
    std::string path;
    std::string clsidText;
    bool running = false;
};

// What the lists of plug-ins need of the program that loaded them.
struct PluginPanelLinks {
    std::function<std::vector<PluginRow>()> rows;
    // Opens the own settings of the running plug-in of that class.
    std::function<void(const std::string& clsidText)> showSettings;
};

// The paused text stays below this many characters; a longer one is never stored.
constexpr std::size_t kMaxPausedText = 800;

// Whether the text names the class (exactly: letter case counts here).
bool IsPausedIn(const std::string& paused, const std::string& clsidText);
// Removes every entry of the class, then adds it once while the text stays below the limit; true when
// the class is now paused.
bool PauseInText(std::string& paused, const std::string& clsidText);
// Removes every entry of the class.
void ResumeInText(std::string& paused, const std::string& clsidText);
