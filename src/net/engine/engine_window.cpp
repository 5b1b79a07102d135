/*
 * Routes the window's own messages to their handlers, and supplies the option bits and display
 * name of this host, a wait that keeps messages flowing, and a short memory of packets. A handled
 * message returns 1 and an unknown one 0. The memory works in two steps: a packet is found again
 * by IsRecentPacket only after RecordRecentPacket has stored it.
 */
#include "common/settings.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine/remote_negotiation.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/share_rules.h"
#include "platform/async_select.h"

#include <cstdio>

LRESULT CMsgEngine::OnSocketMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_TRANSFER_PROGRESS:
            Transfers().OnTransferProgress(wParam);
            return 1;
        case WM_SEND_JOB_DONE:
            OnSendJobDone(lParam);
            return 1;
        case WM_UDP_SOCKET_EVENT:
            OnUdpPacket(lParam);
            return 1;
        case WM_TCP_SOCKET_EVENT:
            Transfers().OnTcpEvent(wParam, lParam);
            return 1;
        case WM_REFRESH_BUDDIES:
            OnRefreshBuddies(wParam);
            return 1;
        case WM_ANNOUNCE_ENTRY:
            if (m_pMsgManager != nullptr && m_pMsgManager->m_initialised) BroadcastEntry();
            // Once the windows are up, at the start: the shares that are not served are told.
            if (m_pSettings != nullptr) TellRefusedShares(LocalShares());
            return 1;
        case WM_SHARE_WALKS_DONE:
            OnShareWalksDone();
            return 1;
        case WM_ASSIST_STATUS:
            m_remote->OnAssistStatus(reinterpret_cast<const char*>(wParam), static_cast<DWORD>(lParam));
            return 1;
        case WM_ASSIST_LINK_ENDED:
            m_remote->OnAssistLinkEnded(static_cast<DWORD>(lParam), wParam == kAssistViewerLeft);
            return 1;
        default:
            return 0;
    }
}

DWORD CMsgEngine::GetOwnOptionBits()
{
    // Settings and manager are tested separately, so the bits one of them gives do not depend on
    // the other being there.
    DWORD bits = 0;
    if (m_pSettings != nullptr) {
        if (m_pSettings->ABSENCECHECK_STR > 0) bits |= kOptionAbsence;
        if (m_pSettings->DIALUPCHECK_STR > 0) bits |= kOptionDialUp;
        if (m_pSettings->baseKeys.IsUsable() || m_pSettings->enhancedKeys.IsUsable())
            bits |= kOptionEncrypted;
    }
    if (m_pMsgManager != nullptr && m_pMsgManager->m_tcpSocket != INVALID_SOCKET) bits |= IPMSG_FILEATTACHOPT;
    return bits;
}

const char* CMsgEngine::GetOwnNickname()
{
    // The nickname from the settings wins if it is not empty, then the manager's user name; with
    // neither, the name is empty.
    const char* nickname = "";
    if (m_pSettings != nullptr && m_pSettings->NICKNAMESTR_STR[0] != '\0')
        nickname = m_pSettings->NICKNAMESTR_STR;
    else if (m_pMsgManager != nullptr)
        nickname = m_pMsgManager->m_userName;

    const char* head = "";
    if (m_pSettings != nullptr && m_pSettings->ABSENCECHECK_STR > 0) {
        const int mode = m_pSettings->AbsenceIndex;
        // A stored index outside the list of modes gives no head instead of reading past its end.
        if (mode >= 0 && mode < static_cast<int>(m_pSettings->AbsenceModes.size()))
            head = m_pSettings->AbsenceModes[mode].head;
    }
    // "Ann" with the head "Away" becomes "Ann[Away]"; a longer result is cut to the buffer, which
    // may lose the closing bracket.
    if (*head != '\0')
        std::snprintf(m_ownNickname, sizeof m_ownNickname, "%s[%s]", nickname, head);
    else
        std::snprintf(m_ownNickname, sizeof m_ownNickname, "%s", nickname);
    // The pointer leads to a member buffer that the next call overwrites, so a caller that keeps
    // the name must copy it.
    return m_ownNickname;
}

BOOL CMsgEngine::WaitWithMessages(UINT milliseconds)
{
    // A nested call returns TRUE at once: it would share the one timer id, and its KillTimer would
    // take away the outer wait's tick. TRUE therefore does not prove that the time has passed.
    if (milliseconds == 0 || m_bWaiting) return TRUE;
    if (SetTimer(kWaitTimerId, milliseconds) == 0) return FALSE;
    m_bWaiting = TRUE;
    // The loop ends on the wait timer's tick (WindowProc), on a quit request or when the window goes.
    RunModalLoop();
    // The loop can also end before the tick, so the timer may still be running here.
    KillTimer(kWaitTimerId);
    m_bWaiting = FALSE;
    return TRUE;
}

BOOL CMsgEngine::IsRecentPacket(const MsgPacket* packet)
{
    for (const RecentPacket& recent : m_recentPackets)
        if (recent.Matches(*packet)) return TRUE;
    return FALSE;
}

void CMsgEngine::RecordRecentPacket(const MsgPacket* packet)
{
    m_recentPackets[m_nNextRecentPacket] = RecentPacket::Of(*packet);
    // The index runs 0 to 15 and then back to 0, so the 17th packet replaces the first; the array
    // must have at least 16 places.
    m_nNextRecentPacket = (m_nNextRecentPacket + 1) % 16;
}
