/*
 * Puts the plug-in panel on a settings page and carries the paused text between it and the fixed
 * field PluginsPauseClsid. The panel edits a copy, which reaches the settings only through Apply.
 */
#include "settingsui/plugin_page.h"

#include "common/settings.h"
#include "settingsui/plugin_list_panel.h"
#include "settingsui/settings_dlg_links.h"

#include <QVBoxLayout>

#include <cstring>

CPluginPage::CPluginPage(QWidget* parent) : CSettingsPage(565, "插件管理", parent), m_panel(new CPluginListPanel(this))
{
    Body()->addWidget(m_panel, 1);
}

void CPluginPage::Load()
{
    // Without links the panel gets no rows and no folder. strnlen stops at the field's end if it
    // holds no terminating zero.
    m_panel->Load(m_pLinks != nullptr ? m_pLinks->plugins : PluginPanelLinks{},
                  std::string(m_pSettings->PluginsPauseClsid,
                              strnlen(m_pSettings->PluginsPauseClsid, sizeof m_pSettings->PluginsPauseClsid)),
                  m_pLinks != nullptr ? m_pLinks->pluginFolder : std::string());
}

BOOL CPluginPage::Apply()
{
    const std::string& paused = m_panel->PausedText();
    // The longest text that passes has 799 characters, 800 bytes with its zero.
    if (paused.size() < kMaxPausedText) std::memcpy(m_pSettings->PluginsPauseClsid, paused.c_str(), paused.size() + 1);
    return TRUE;
}
