/*
 * Acts on the engine window's timer ticks. Host lists are gathered in two stages: the offer
 * timer's tick repeats the request and arms the request timer, whose tick closes the wait and, if
 * LISTGET_STR is set, broadcasts this host's entry. Both stages run only while
 * m_dwLastBroadcastTime is nonzero, so a late tick after the wait has ended sends nothing.
 */
#include "net/engine_timers.h"

#include "common/date_time_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_identity.h"
#include "net/engine/msg_engine_class.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"

#include <arpa/inet.h>

namespace {

// An id listed here is killed at its first tick, before its case runs, so a case can arm a timer
// again without the kill undoing it. Ids left out, such as the auto refresh, go on ticking until
// they are killed elsewhere.
BOOL IsOneShot(UINT_PTR id)
{
    return id == kListOfferTimer || id == kListRequestTimer || id == kSecondEntryTimer ||
           id == kEntryAnswerTimer || id == kQuietPeriodTimer || id == kIdentityPassTimer || id == kLonePortTimer;
}

}  // namespace

void CMsgEngine::OnTimer(UINT_PTR id)
{
    if (m_bClosing || IsOneShot(id)) KillTimer(id);
    if (m_bClosing || m_pSettings == nullptr) return;
    const DWORD port = htons(static_cast<WORD>(m_nPort));

    switch (id) {
        case kListOfferTimer:
            m_nListTimer = 0;
            if (m_dwLastBroadcastTime != 0) {
                m_dwLastBroadcastTime = GetLocalUnixTime();
                // m_nListTimer holds the id only if the timer was really set; on failure it stays
                // 0, yet the request below still goes out.
                if (SetTimer(kListRequestTimer, static_cast<UINT>(m_pSettings->LISTGETMSEC_STR)))
                    m_nListTimer = kListRequestTimer;
                BroadcastCommand((kCommandBrIsGetList2 | kOptionRetry));
            }
            break;
        case kListRequestTimer:
            m_nListTimer = 0;
            if (m_dwLastBroadcastTime != 0) {
                m_dwLastBroadcastTime = 0;
                if (m_pSettings->LISTGET_STR) BroadcastCommand(kCommandBrEntry);
            }
            break;
        case kSecondEntryTimer:
            for (const BroadcastNode& node : m_pSettings->broadcastNodes)
                SendPresenceToAddr(node.address, port, kCommandBrEntry);
            for (const DialUpHost& host : m_pSettings->dialUpHosts)
                SendPresenceToAddr(host.address, host.port, kCommandBrEntry);
            break;
        case kEntryAnswerTimer:
            m_bAnswerTimer = 0;
            SendDelayedAnswers();
            break;
        case kQuietPeriodTimer:
            m_bPresenceNotice = 1;
            break;
        case kAutoRefreshTimer:
            if (Port().IsHiddenAtEdge()) Port().BuddyViews().PostRefresh();
            break;
        case kIdentityPassTimer:
            RunIdentityPass();
            break;
        case kLonePortTimer:
            TellWhenAloneOnOwnPort();
            break;
        case kPlaceCheckTimer:
            OnPlaceCheckTimer();
            break;
        default:
            break;
    }
}

void CMsgEngine::RearmAutoRefresh(int minutes)
{
    KillTimer(kAutoRefreshTimer);
    // Zero or less leaves the refresh off, since the old timer is already gone; 5 minutes become
    // 300000 ms.
    if (minutes > 0) SetTimer(kAutoRefreshTimer, static_cast<UINT>(minutes) * 60000u);
}

void CMsgEngine::TellWhenAloneOnOwnPort()
{
    // A count of 1 or 0 passes, so the notice also shows while the list is still empty.
    if (m_nPort == kDefaultMessengerPort || m_buddyList.GetCount() > 1) return;
    NoticeRequest notice;
    notice.title = "提示";
    notice.text = "列表中只有您自己：本机使用端口" + std::to_string(m_nPort) + "，使用别的端口（一般为" +
                  std::to_string(kDefaultMessengerPort) + "）的用户看不到您，也不会出现在列表中。须使用同一端口才能互相看到。";
    notice.lifetime = 60;
    Port().BuddyViews().ShowBuddyNotice(notice);
}

void CMsgEngine::RunIdentityPass()
{
    m_bIdentityPass = 1;
    // Read once and shared by the whole pass, so each record is judged against the same snapshot.
    const std::vector<ArpEntry> arpCache = ReadArpCache();
    for (int i = 0; i < m_buddyList.GetCount(); ++i)
        if (BuddyRecord* buddy = m_buddyList.GetAt(i)) {
            ResolveMissingIdentity(*buddy, *m_pSettings, arpCache);
            ReviewMarkClaim(*buddy, &arpCache);
        }
    Port().BuddyViews().SwitchViewStyle();
    // With nobody listed and LISTGET_STR at 0, the entry goes to this machine's own port over
    // loopback.
    if (m_buddyList.GetCount() == 0 && m_pSettings->LISTGET_STR == 0)
        SendPresenceToAddr(htonl(INADDR_LOOPBACK), htons(static_cast<WORD>(m_nPort)), kCommandBrEntry);
}
