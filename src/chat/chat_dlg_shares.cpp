// What the chat window keeps of the user's request for its peer's shares: the request state, the
// scrambled password the user gave, and the resends of that password while no answer has come.
#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"

void CChatDlg::SetShareRequest(DWORD request)
{
    m_dwShareRequest = request;
}

DWORD CChatDlg::ShareRequest() const
{
    return m_dwShareRequest;
}

void CChatDlg::SetSharePassword(const std::string& scrambled)
{
    CopyStringN(m_sharePassword, scrambled.c_str(), sizeof m_sharePassword);
}

std::string CChatDlg::SharePassword() const
{
    return m_sharePassword;
}

void CChatDlg::StartSharePasswordResend(UINT period)
{
    m_nSharePasswordResends = 0;
    SetTimer(kSharePasswordTimer, period);
}

void CChatDlg::OnSharePasswordResendTick()
{
    if (m_dwShareRequest != kCommandGetShareListWithPassword) {
        KillTimer(kSharePasswordTimer);
        m_nSharePasswordResends = 0;
        return;
    }
    if (m_pSettings != nullptr && m_nSharePasswordResends++ <= m_pSettings->RETRYMAX_STR) {
        if (m_pMsgManager != nullptr && !m_peers.empty())
            m_pMsgManager->SendToAddr(m_peers[0]->address, m_peers[0]->port, kCommandGetShareListWithPassword,
                                      m_sharePassword, nullptr, 0, 0);
        return;
    }
    KillTimer(kSharePasswordTimer);
    m_nSharePasswordResends = 0;
    m_dwShareRequest = 0;
    std::string peer;
    if (!m_peers.empty())
        peer = m_pSettings != nullptr ? FormatHostDisplayText(*m_pSettings, *m_peers[0]) : m_peers[0]->displayName;
    AddNoticeLine("给用户 " + peer + " 发送文件共享密码失败！可能用户已下线,或网络原因!", FALSE, kNoticeLineColor);
}
