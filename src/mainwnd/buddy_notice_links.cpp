#include "mainwnd/buddy_notice_links.h"

#include "common/program_launch.h"
#include "controls/notice_link_router.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/buddy_notice.h"
#include "net/mark_move_offers.h"

#include <cstdlib>
#include <strings.h>

void RegisterBuddyNoticeLinks(NoticeLinkRouter& router, CBuddyPanelDlg& panel)
{
    // The notice has been dealt with either way: its chat is open, or a notice says why none opened.
    // One about a host that keeps the host's place opens what is held there (never the first host that
    // announces the same identity, which may be a claimant); one without, the host its link names.
    const struct {
        const char* prefix;
        bool namesIdentity;
    } buddyLinks[] = {{kBuddyLinkByAddress, false}, {kBuddyLinkByIdentity, true}};
    for (const auto& [prefix, namesIdentity] : buddyLinks) {
        NoticeLinkKind toBuddy;
        toBuddy.prefix = prefix;
        toBuddy.readsExtra = true;
        toBuddy.follow = [&panel, namesIdentity](const FollowedNoticeLink& link) {
            const HostId place = ReadBuddyNoticePlace(link.extra);
            if (place.address != 0) {
                panel.OpenNoticedChat(place, namesIdentity ? link.rest : std::string());
                return true;
            }
            BuddyRecord* buddy = namesIdentity ? panel.FindBuddyByIdentity(link.rest)
                                               : panel.FindBuddyByAddress(NoticeLinkAddress(link.rest));
            if (buddy == nullptr || panel.OpenChatWith(buddy) == nullptr) panel.OpenChatOfLostBuddy(link.link);
            return true;
        };
        router.Register(std::move(toBuddy));
    }
    // The user's one click that moves marks to the claimants the notice names (net/engine/mark_claims.cpp).
    NoticeLinkKind markMove;
    markMove.prefix = kMarkMoveLinkPrefix;
    markMove.actionWord = "移动";
    markMove.follow = [&panel](const FollowedNoticeLink& link) {
        panel.MoveMarks(link.rest);
        return true;
    };
    router.Register(std::move(markMove));
    router.SetOtherLinks([](const FollowedNoticeLink& link) {
        if (IsWebAddress(link.rest)) OpenUrlInBrowser(link.rest);
        return false;
    });
}

DWORD NoticeLinkAddress(const std::string& rest)
{
    // strtoll reads both forms; the low 32 bits are the address as stored.
    return static_cast<DWORD>(std::strtoll(rest.c_str(), nullptr, 10));
}

BOOL IsWebAddress(const std::string& link)
{
    return strncasecmp(link.c_str(), "http://", 7) == 0 || strncasecmp(link.c_str(), "https://", 8) == 0;
}
