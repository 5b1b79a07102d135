#include "mainwnd/plugin_manager_dlg.h"

#include "common/settings.h"
#include "common/settings_keys.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/plugin_list_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstring>

CPluginManagerDlg::CPluginManagerDlg(QWidget* parent) : QDialog(parent), m_panel(new CPluginListPanel(this))
{
    setWindowTitle(GbkToQString("托维克插件设置及管理"));
    CreateWindowHandle();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel, 1);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
    resize(720, 400);
}

CPluginManagerDlg::~CPluginManagerDlg()
{
    DestroyWindow();
}

int CPluginManagerDlg::DoModal(CSettings& settings, PluginPanelLinks links, const std::string& folder)
{
    m_pSettings = &settings;
    m_panel->Load(std::move(links),
                  std::string(settings.PluginsPauseClsid, strnlen(settings.PluginsPauseClsid, sizeof settings.PluginsPauseClsid)),
                  folder);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPluginManagerDlg::OnOK()
{
    const std::string& paused = m_panel->PausedText();
    if (m_pSettings != nullptr && paused.size() < kMaxPausedText && paused != m_pSettings->PluginsPauseClsid) {
        std::memcpy(m_pSettings->PluginsPauseClsid, paused.c_str(), paused.size() + 1);
        m_pSettings->Save(kSaveMainValues, TRUE, FALSE);
    }
    accept();
}
