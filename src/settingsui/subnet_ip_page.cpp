/*
 * Puts the shared subnet-list editor and the dial-up check box on one settings page and copies
 * both between the controls and the settings object.
 */
#include "settingsui/subnet_ip_page.h"

#include "common/settings.h"
#include "controls/dialog_fields.h"
#include "platform/text_encoding.h"
#include "settingsui/subnet_ip_editor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

CSubnetIpPage::CSubnetIpPage(QWidget* parent)
    : CSettingsPage(377, "网段好友IP设置", parent),
      m_editor(new CSubnetIpEditor(false, this)),
      m_dialUp(DialogCheckBox(this, 1143, "拔号网络"))
{
    auto* box = new QGroupBox(GbkToQString("多网段、不同网关或广域网广播设置"), this);
    auto* column = new QVBoxLayout(box);
    column->addWidget(m_editor);
    m_editor->setMinimumHeight(300);
    Body()->addWidget(box);
    Body()->addWidget(m_dialUp);
}

void CSubnetIpPage::Load()
{
    m_dialUp->setChecked(m_pSettings->DIALUPCHECK_STR != 0);
    m_editor->Fill(m_pSettings->BROADCAST_STR);
    // Cleared after filling, so that Apply counts only the edits made since the page was loaded.
    m_editor->m_bModified = FALSE;
}

BOOL CSubnetIpPage::Apply()
{
    m_pSettings->DIALUPCHECK_STR = m_dialUp->isChecked() ? 1 : 0;
    m_pSettings->SetBroadcastAddresses(m_editor->Entries());
    // The flag is raised here and not lowered, and clearing the editor's own flag keeps a second
    // Apply from reporting the same edits.
    if (m_editor->m_bModified) m_bRefresh = TRUE;
    m_editor->m_bModified = FALSE;
    return TRUE;
}
