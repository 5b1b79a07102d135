#pragma once
// The plug-in button of the chat windows and its menu: "下载插件", which opens the plug-in page
// below the web service's address (greyed while the settings name none), and the plug-ins' items of
// the window's menu kind. The button is greyed while no plug-in has an item of that kind.
#include "controls/plugin_menu_table.h"
#include "platform/win_types.h"

#include <cstdint>
#include <functional>

class CSettings;
class QAbstractButton;

class PluginButtonMenu {
public:
    // The button sends buttonCommand; its menu's "下载插件" is downloadCommand.
    PluginButtonMenu(QAbstractButton& button, UINT buttonCommand, std::int32_t kind, UINT downloadCommand);
    // The button's command shows the menu at the cursor and hands the chosen command to runCommand;
    // "下载插件" opens the page. FALSE for any other command.
    BOOL OnCommand(UINT id, const CSettings* settings, const std::function<void(UINT)>& runCommand) const;
    static bool CanDownload(const CSettings* settings);

private:
    void Refresh() const;

    QAbstractButton& m_button;
    UINT m_buttonCommand;
    std::int32_t m_kind;
    UINT m_downloadCommand;
    PluginMenuWatch m_watch;
};
