#pragma once
// What the settings dialog's pages may do to the running program, given by the dialog's opener (the
// buddy panel), so that the pages know nothing of the panel or the main window. A link that is not
// set does nothing: a dialog without an owner only edits the settings.
#include "platform/win_types.h"
#include "settingsui/plugin_pause_rules.h"

#include <functional>
#include <string>
#include <vector>

struct SettingsDlgLinks {
    // The owner's window: WM_COMMAND 1002 there refreshes the buddy list.
    std::function<void()> refreshBuddyList;
    std::function<void()> redrawBuddyTree;
    // Deletes the list's columns and inserts them again from ListColStryle_STR, refilling the list.
    std::function<void()> rebuildListColumns;
    std::function<void()> reloadTrayIcons;
    // Registers one hot key again from its stored pair (index 0 to 3); a pair of zeros only unregisters.
    std::function<void(int pair)> reregisterHotKey;
    // The automatic refresh timer: started with the minutes, or stopped when minutes is 0.
    std::function<void(int minutes)> setAutoRefreshTimer;
    // The main window's idle check: started or stopped, its idle state cleared.
    std::function<void(bool on)> setIdleCheck;
    // Refills the buddy view without taking the memo data again.
    std::function<void()> regroupBuddyView;
    // Gives an enlarged small-icon tree row its normal height back.
    std::function<void()> shrinkEnlargedTreeRow;
    // The peer group names of the host list, in host-list order.
    std::function<std::vector<std::string>()> peerGroupNames;
    // The buddy list's current width of each logical column 0 to 5; -1 where the column does not exist.
    std::function<std::vector<int>()> listColumnWidths;
    // Runs the my-shares dialog with the settings.
    std::function<void()> openMyShares;
    // The data folders under a new work directory.
    std::function<void(const std::string& workDirectory)> createDataFolders;
    // What the memo page needs of the panel and the main window: the memo-name dialog run on a name and
    // its contact details (true on OK, both then replaced by the answer); "name(host)" of the buddy of
    // the host list with that identity text, empty when there is none; the export and import of memo
    // groups and names as an XML file; and the buddy view shown anew with the memo data as it now is.
    std::function<bool(std::string& memoName, std::string& info)> editMemoName;
    std::function<std::string(const std::string& identity)> hostBuddyText;
    std::function<void()> exportMemoGroups;
    std::function<void()> importMemoGroups;
    std::function<void()> reapplyMemoToBuddyView;
    // The loaded plug-ins for the plug-in page, and their folder.
    PluginPanelLinks plugins;
    std::string pluginFolder;
    // Settings kept beside the program: storage, work directory and log path cannot be changed.
    bool localMode = false;
};
