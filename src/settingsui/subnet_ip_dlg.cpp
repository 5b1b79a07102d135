/*
 * Wraps the subnet editor in a window of its own that is shown without blocking. Open hands the
 * settings' list to the editor, and OK takes the entries back if the editor's m_bModified flag is
 * set. Closing the window also destroys it.
 */
#include "settingsui/subnet_ip_dlg.h"

#include "common/settings.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/subnet_ip_editor.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QVBoxLayout>

CSubnetIpDlg::CSubnetIpDlg() : m_editor(new CSubnetIpEditor(true, this))
{
    setWindowTitle(GbkToQString("增加其它网段好友"));
    setAttribute(Qt::WA_DeleteOnClose);
    CreateWindowHandle();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_editor, 1);
    auto* hint = new QLabel(GbkToQString("提示:同一网段不需加入IP,程序会自动搜索.\r\n如果是局域网其他网段IP,直接加入其内网IP即可.\r\n"
                                         "如果是广域网，则应加入其外网IP,同时此机器要在网络中担任服务器角色."),
                            this);
    layout->addWidget(hint);
    QHBoxLayout* buttons = OkCancelRow(this, [this] { OnOK(); });
    // Must follow OkCancelRow, which creates the button: its existing connections to this dialog
    // are cut so that a click runs OnCancel alone.
    disconnect(DialogControl(this, IDCANCEL), nullptr, this, nullptr);
    connect(static_cast<QPushButton*>(DialogControl(this, IDCANCEL)), &QPushButton::clicked, this, [this] { OnCancel(); });
    layout->addLayout(buttons);
    resize(560, 360);
}

CSubnetIpDlg::~CSubnetIpDlg()
{
    DestroyWindow();
}

void CSubnetIpDlg::Open(CSettings* settings)
{
    m_pSettings = settings;
    // Calling this again on an open window replaces the list being edited.
    if (settings != nullptr) m_editor->Fill(settings->BROADCAST_STR);
    show();
    raise();
    activateWindow();
}

void CSubnetIpDlg::OnOK()
{
    if (m_pSettings == nullptr) return;
    if (m_editor->m_bModified) {
        // The settings are updated and saved before the refresh is requested, so the refresh
        // already finds the new addresses.
        m_pSettings->SetBroadcastAddresses(m_editor->Entries());
        m_pSettings->Save(kSaveMainValues, TRUE, FALSE);
        if (m_refreshBuddyList) m_refreshBuddyList();
    }
    m_editor->m_bModified = FALSE;
    close();
}

void CSubnetIpDlg::OnCancel()
{
    m_editor->m_bModified = FALSE;
    close();
}

void CSubnetIpDlg::closeEvent(QCloseEvent* event)
{
    // Also reached from OnOK and OnCancel, since close() sends this event.
    m_editor->m_bModified = FALSE;
    QDialog::closeEvent(event);
}
