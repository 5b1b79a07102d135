/*
 * Takes an address and a line of text and passes them to the network manager as a plain message.
 * The manager is asked for through a callback at each send, so the dialog can outlive an engine
 * without keeping a pointer to it. OnInitDialog is not called from in here; the owner calls it
 * with the settings to apply the opacity.
 */
#include "mainwnd/send_to_ip_dlg.h"

#include "common/settings.h"
#include "desktop/window_opacity.h"
#include "controls/dialog_fields.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "platform/text_encoding.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <arpa/inet.h>

namespace {

constexpr int kAddressEdit = 1080;
constexpr int kMessageEdit = 1152;
constexpr int kSendButton = 1217;
constexpr int kExitButton = 1218;

}  // namespace

CSendToIpDlg::CSendToIpDlg(ManagerSource manager, QWidget* parent)
    : QDialog(parent),
      m_addressEdit(IpAddressEdit(this, kAddressEdit)),
      m_messageEdit(DialogEdit(this, kMessageEdit, kMaxSendToIpMessageBytes)),
      m_manager(std::move(manager))
{
    setWindowTitle(GbkToQString("给指定计算机发送消息"));
    CreateWindowHandle();
    m_messageEdit->setMinimumWidth(320);
    auto* form = new QFormLayout;
    form->addRow(GbkToQString("IP地址:"), m_addressEdit);
    form->addRow(GbkToQString("消息:"), m_messageEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddDialogButtons(this, buttons, {{kSendButton, "发送", [this] { OnSend(); }},
                                     {kExitButton, "退出", [this] { OnExit(); }}});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

CSendToIpDlg::~CSendToIpDlg()
{
    DestroyWindow();
}

void CSendToIpDlg::OnInitDialog(const CSettings* settings)
{
    if (settings != nullptr) ApplyOpacityPercent(this, settings->OtherOpacity);
}

void CSendToIpDlg::SetAddress(DWORD address)
{
    SetIpAddressEdit(m_addressEdit, address);
}

DWORD CSendToIpDlg::GetAddress() const
{
    return ReadIpAddressEdit(m_addressEdit);
}

void CSendToIpDlg::ClearMessage()
{
    m_strMessage.clear();
    SetEditText(m_messageEdit, m_strMessage);
}

void CSendToIpDlg::OnSend()
{
    m_strMessage = EditText(m_messageEdit);
    if (CMsgManager* manager = m_manager ? m_manager() : nullptr)
        manager->SendToAddr(htonl(GetAddress()), manager->Identity().port, kCommandSendMsg,
                            m_strMessage.c_str(), nullptr, 0, 0);
    ClearMessage();
}

void CSendToIpDlg::OnExit()
{
    hide();
}
