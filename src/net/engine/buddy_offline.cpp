// Buddies leaving the views, the refresh that purges silent buddies, and emptying the host list.
#include "common/date_time_text.h"
#include "common/settings.h"
#include "net/buddy_notice.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine_timers.h"
#include "net/list_update_count.h"
#include "net/local_address.h"
#include "net/message_commands.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kOfflineNoticeLifetimeIndex = 2;
constexpr DWORD kRefreshSpacingSeconds = 5;
constexpr int kLowestAutoRefreshMinutes = 10;
constexpr char kOfflineTitle[] = " 下 线 通 知 ";
// The buddy folder's caption and the tray tip start with this.
constexpr char kOnlineCountPrefix[] = "Tovik";

// NoTice2, unless the buddy's group has its own offline-notice setting.
int OfflineNoticeWanted(const CSettings& settings, const BuddyRecord& buddy)
{
    const auto found = settings.groupNameIndex.find(buddy.localGroup);
    if (found != settings.groupNameIndex.end()) {
        // The index is kept as text and may not fit MemberGroups, so it is checked against the
        // size before use. An index out of range falls back to NoTice2.
        const int index = std::atoi(found->second.c_str());
        if (index >= 0 && index < static_cast<int>(settings.MemberGroups.size()) &&
            settings.MemberGroups[index].ownOfflineNotice != 0)
            return settings.MemberGroups[index].offlineNotice;
    }
    return settings.NoTice2;
}

std::string FormatOfflineNoticeText(const BuddyRecord& buddy)
{
    const char* group = buddy.localGroup;
    // A buddy in kMyFriendsGroup is shown under the group it announced itself, unless that is
    // empty.
    if (std::strcmp(buddy.localGroup, kMyFriendsGroup) == 0 && buddy.peerGroup[0] != 0)
        group = buddy.peerGroup;
    char text[512];
    std::snprintf(text, sizeof text, "用户名:%s\r\n主机:%s\r\n登录名:%s\r\nIP:%s\r\n组:%s", buddy.displayName,
                  buddy.hostName, buddy.userName, FormatIpAddress(ntohl(buddy.address)).c_str(), group);
    return text;
}

}  // namespace

void CMsgEngine::ShowOnlineCount()
{
    char caption[64];
    std::snprintf(caption, sizeof caption, "%s(在线人数: %d)", kOnlineCountPrefix, m_buddyList.GetCount());
    Port().BuddyViews().ShowOnlineCaption(caption);
    Port().TrayCommand(TrayOperation::kSetTip, caption);
}

void CMsgEngine::RemoveBuddyFromViews(BuddyRecord* buddy, BOOL notify)
{
    // The engine's window stands for the buddy views: without it there is nothing to take out.
    if (buddy == nullptr || GetSafeHwnd() == nullptr) return;
    // The count is raised while the views change and must be lowered again, so no return may come
    // between the two steps.
    ++ListUpdateCount;
    Port().BuddyViews().TakeBuddyOutOfView(buddy);
    ShowOnlineCount();
    Port().RemoveBuddyFromGroupViews(buddy);
    --ListUpdateCount;

    // The caller, the group or general setting and the peer's own status must all allow the
    // notice. m_bPresenceNotice is 0 during a refresh or a silent addition, which keeps departures
    // quiet then.
    if (notify && m_pSettings != nullptr && OfflineNoticeWanted(*m_pSettings, *buddy) != 0 &&
        m_bPresenceNotice && (buddy->status & kStatusNoExitNotice) == 0) {
        NoticeRequest notice{kOfflineTitle, FormatOfflineNoticeText(*buddy), "",
                             BuddyNoticeIcon(*buddy, Port().HeadIconCount()),
                             m_pSettings->InfoDelayTime[kOfflineNoticeLifetimeIndex]};
        notice.source = *buddy;
        Port().BuddyViews().ShowBuddyNotice(notice);
    }

    if (Port().HasMainWindow()) {
        Port().BuddyViews().FirePluginUserEvent(
            PluginUserEvent::kBuddyOffline,
            {buddy->displayName, buddy->announcedNickname, buddy->hostName, buddy->userName,
             buddy->localGroup, buddy->peerGroup, FormatIpAddress(ntohl(buddy->address)), buddy->identity});
    }
}

void CMsgEngine::DeleteAllBuddies()
{
    Port().DropBuddyHeadIcons();
    Port().BuddyViews().ClearBuddyView();
    ShowOnlineCount();
    m_emptyingHostList = true;
    // Each deletion shortens the list, so position 0 holds another record every time until GetAt
    // gives null.
    while (BuddyRecord* buddy = m_buddyList.GetAt(0))
        DeleteBuddy(buddy);
    m_emptyingHostList = false;
}

// Drops hosts not heard from and broadcasts the entry again so that those present can answer. A
// keepBuddies of 1 skips the purge but not the broadcast.
void CMsgEngine::OnRefreshBuddies(WPARAM keepBuddies)
{
    if (m_pSettings == nullptr) return;
    const DWORD now = GetLocalUnixTime();
    if (m_pSettings->LISTGET_STR != 0 && m_nListTimer != 0) return;
    // With the last refresh at second 100, a call at 105 is still turned away and one at 106 goes
    // through.
    if (m_dwLastRefreshTime + kRefreshSpacingSeconds >= now) return;

    m_bPresenceNotice = 0;  // the purge announces nobody
    if (keepBuddies != 1) {
        const DWORD silence = static_cast<DWORD>(m_pSettings->UPDATETIME_STR);
        // With a silence of 600 and now at 10000, a last refresh at 9399 empties the whole list.
        // After a later refresh only single hosts go: one last heard at 9399 is deleted, one heard
        // at 9400 stays. A silence of 0 empties the list each time.
        if (silence == 0 || m_dwLastRefreshTime + silence < now) {
            DeleteAllBuddies();
        } else {
            for (int position = 0; BuddyRecord* buddy = m_buddyList.GetAt(position);) {
                if (buddy->lastHeard + silence < now) {
                    DeleteBuddy(buddy);
                } else {
                    // The position moves on only past a record that stays, since a deletion brings
                    // the next one to the same position.
                    ++position;
                }
            }
        }
    }
    m_dwLastRefreshTime = now;

    // The setting is in milliseconds and is cut to whole seconds: 5999 counts as 5.
    if (m_dwLastBroadcastTime + static_cast<DWORD>(m_pSettings->LISTGETMSEC_STR / 1000) > now) {
        // No quiet period is started on this way out, so notices have to be turned on again here.
        m_bPresenceNotice = 1;
        return;
    }
    if (m_pSettings->AutoRefreshTime != 0) {
        // The setting itself is raised, so 3 becomes 10 for later reads too; 0 arms no timer here.
        if (m_pSettings->AutoRefreshTime < kLowestAutoRefreshMinutes)
            m_pSettings->AutoRefreshTime = kLowestAutoRefreshMinutes;
        RearmAutoRefresh(m_pSettings->AutoRefreshTime);
    }
    m_bIdentityPass = 0;
    SetTimer(kIdentityPassTimer, kIdentityPassDelayMs);
    m_bPresenceNotice = 0;
    SetTimer(kQuietPeriodTimer, kQuietPeriodMs);
    // Sent last, with notices off and the timers set, so that the answers arrive in the quiet
    // period.
    BroadcastEntry();
}
