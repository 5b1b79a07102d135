#include "groups/group_notice_links.h"

#include "controls/notice_link_router.h"
#include "groups/group_commands.h"
#include "groups/group_wire.h"

namespace {

constexpr char kGroupLinkPrefix[] = "#QUNID:";
constexpr char kInvitationLinkPrefix[] = "#ADDQUNID:";

}  // namespace

void RegisterGroupNoticeLinks(NoticeLinkRouter& router, CGroupCommands& commands, GroupViewsPort& views)
{
    NoticeLinkKind room;
    room.prefix = kGroupLinkPrefix;
    room.follow = [&views](const FollowedNoticeLink& link) {
        views.ShowGroupFromNotice(ReadHexId(link.rest));
        return false;
    };
    router.Register(std::move(room));
    NoticeLinkKind invitation;
    invitation.prefix = kInvitationLinkPrefix;
    invitation.actionWord = "同意";
    invitation.follow = [&commands](const FollowedNoticeLink& link) {
        // Accepted before its notice goes: the last notice's going empties the pending invitations.
        commands.AcceptInvitationFromLink(ReadHexId(link.rest));
        return true;
    };
    invitation.forget = [&commands] { commands.ClearPendingInvitations(); };
    router.Register(std::move(invitation));
}

void UnregisterGroupNoticeLinks(NoticeLinkRouter& router)
{
    router.Unregister(kGroupLinkPrefix);
    router.Unregister(kInvitationLinkPrefix);
}

std::string GroupNoticeLink(DWORD groupId)
{
    return kGroupLinkPrefix + GroupIdText(groupId);
}

std::string InvitationNoticeLink(DWORD groupId)
{
    return kInvitationLinkPrefix + GroupIdText(groupId);
}
