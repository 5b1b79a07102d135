#pragma once
// "托维克插件设置及管理": the installed plug-ins, marked to run or to stay stopped at the next start,
// with their own settings and their folder. OK stores the paused text in the settings.
#include "platform/message_window.h"
#include "settingsui/plugin_pause_rules.h"

#include <QDialog>

class CPluginListPanel;
class CSettings;

class CPluginManagerDlg : public QDialog, public MessageWindow {
public:
    explicit CPluginManagerDlg(QWidget* parent = nullptr);
    ~CPluginManagerDlg() override;
    // IDOK or IDCANCEL.
    int DoModal(CSettings& settings, PluginPanelLinks links, const std::string& folder);
    void OnOK();

    CPluginListPanel* m_panel;

private:
    CSettings* m_pSettings = nullptr;
};
