// The user's request for the peer's shares from the chat window: the button that asks, the request
// state, the scrambled password the user gave, and the resends of the request and of that password
// while no answer has come.
#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/host_display_text.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/peer_share_request.h"
#include "platform/message_box.h"

// The value is the command whose answer is awaited, or 0 when there is none. OnShareRequest asks
// only at 0, and the resend ticks stop once the value is no longer theirs.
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

// The request must be kCommandGetShareListWithPassword by the first tick, or that tick stops the
// timer without sending.
void CChatDlg::StartSharePasswordResend(UINT period)
{
    m_nSharePasswordResends = 0;
    SetTimer(kSharePasswordTimer, period);
}

void CChatDlg::OnShareRequest()
{
    if (m_peers.empty() || m_pMsgManager == nullptr) return;
    BuddyRecord* peer = m_peers[0];
    if (peer->extensionLevel == 0) {
        if (MessageBox(GetSafeHwnd(), "对方正在使用飞鸽传书(IPMSG),没有文件共享这功能! 您是否发送您的Tovik程序给对方？", "提示",
                       MB_YESNO | MB_ICONQUESTION) == IDYES)
            SendLatestVersion("你目前版本不支持文件共享功能，这是Tovik，支持文件共享功能。");
        return;
    }
    if (m_dwShareRequest != 0) return;
    RequestPeerShareList(*m_pMsgManager, *this, *peer);
    m_nShareListResends = 0;
    SetTimer(kShareListTimer, m_pSettings != nullptr ? m_pSettings->RETRYMSEC_STR : 1000);
}

void CChatDlg::OnShareListResendTick()
{
    ResendShareRequest(kShareListTimer, m_nShareListResends, kCommandGetShareList, "",
                       "请求共享文件信息失败！可能用户已下线,或网络原因!");
}

void CChatDlg::OnSharePasswordResendTick()
{
    ResendShareRequest(kSharePasswordTimer, m_nSharePasswordResends, kCommandGetShareListWithPassword,
                       m_sharePassword, "发送文件共享密码失败！可能用户已下线,或网络原因!");
}

// Serves both timers, each with its own counter, passed by reference so that the member advances
// from tick to tick. With RETRYMAX_STR at 3 four resends go out and the fifth tick reports the
// failure; without settings the first one does.
void CChatDlg::ResendShareRequest(UINT_PTR timer, int& resends, DWORD command, const char* body, const char* failure)
{
    // Another value means the request was settled or has moved on to its other stage, so this
    // timer ends without a notice.
    if (m_dwShareRequest != command) {
        KillTimer(timer);
        resends = 0;
        return;
    }
    if (m_pSettings != nullptr && resends++ <= m_pSettings->RETRYMAX_STR) {
        if (m_pMsgManager != nullptr && !m_peers.empty())
            m_pMsgManager->SendToAddr(m_peers[0]->address, m_peers[0]->port, command, body, nullptr, 0, 0);
        return;
    }
    KillTimer(timer);
    resends = 0;
    // Back to 0, or OnShareRequest would turn down each later click as a request still running.
    m_dwShareRequest = 0;
    std::string peer;
    if (!m_peers.empty())
        peer = m_pSettings != nullptr ? FormatHostDisplayText(*m_pSettings, *m_peers[0]) : m_peers[0]->displayName;
    AddNoticeLine("给用户 " + peer + " " + failure, FALSE, kNoticeLineColor);
}
