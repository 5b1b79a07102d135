#pragma once
// Page "插件管理": the installed plug-ins that the program loaded at start, marked to run or to stay
// stopped at the next start, with their own settings. OK stores the paused text.
#include "settingsui/settings_page.h"

class CPluginListPanel;

class CPluginPage : public CSettingsPage {
public:
    explicit CPluginPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;

    CPluginListPanel* m_panel;
};
