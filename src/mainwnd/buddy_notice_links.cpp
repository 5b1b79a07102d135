#include "mainwnd/buddy_notice_links.h"

#include "common/program_launch.h"
#include "controls/notice_link_router.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/mark_move_offers.h"

#include <cstdlib>
#include <strings.h>

void RegisterBuddyNoticeLinks(NoticeLinkRouter& router, CBuddyPanelDlg& panel)
{
    // The notice has been dealt with either way: its chat is open, or a notice says why none opened.
    const auto openChat = [&panel](BuddyRecord* buddy, const FollowedNoticeLink& link) {
        if (buddy == nullptr || panel.OpenChatWith(buddy) == nullptr) panel.OpenChatOfLostBuddy(link.link);
        return true;
    };
    NoticeLinkKind byAddress;
    byAddress.prefix = "#IP:";
    byAddress.follow = [&panel, openChat](const FollowedNoticeLink& link) {
        return openChat(panel.FindBuddyByAddress(NoticeLinkAddress(link.rest)), link);
    };
    router.Register(std::move(byAddress));
    NoticeLinkKind byIdentity;
    byIdentity.prefix = "#MAC:";
    byIdentity.follow = [&panel, openChat](const FollowedNoticeLink& link) {
        return openChat(panel.FindBuddyByIdentity(link.rest), link);
    };
    router.Register(std::move(byIdentity));
    // The user's one click that moves marks to the claimants the notice names (net/mark_claims.cpp).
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
