/*
 * Turns clicks on the group rooms' notice links into commands. Each kind of link is a prefix
 * followed by ids in hexadecimal; the functions at the end build the links, and the handlers
 * registered here read them back, so both must agree on the format. The handlers keep references
 * to the commands and the views, so they must be unregistered before either is destroyed. Where a
 * kind has a forget handler, it empties the list of requests waiting behind its notices.
 */
#include "groups/group_notice_links.h"

#include "controls/notice_link_router.h"
#include "groups/group_commands.h"
#include "groups/group_wire.h"

#include <string_view>

namespace {

constexpr char kGroupLinkPrefix[] = "#QUNID:";
constexpr char kInvitationLinkPrefix[] = "#ADDQUNID:";
constexpr char kLeaveLinkPrefix[] = "#LEAVEQUNID:";
constexpr char kRecordChangeLinkPrefix[] = "#TAKEQUNINFO:";
// The length of one id in a link; the record change link carries two without a separator and is
// split by this.
constexpr std::size_t kHexIdLength = 8;

}  // namespace

void RegisterGroupNoticeLinks(NoticeLinkRouter& router, CGroupCommands& commands, GroupViewsPort& views)
{
    NoticeLinkKind room;
    room.prefix = kGroupLinkPrefix;
    // The notice has been dealt with either way: its room is shown, or a notice says why it is not.
    room.follow = [&views](const FollowedNoticeLink& link) {
        views.ShowGroupFromNotice(ReadHexId(link.rest));
        return true;
    };
    router.Register(std::move(room));
    NoticeLinkKind invitation;
    invitation.prefix = kInvitationLinkPrefix;
    invitation.actionWord = "同意";
    // The link itself names only the room. The sender's address travels as the extra text, which
    // tells apart two hosts' invitations to the same room.
    invitation.readsExtra = true;
    invitation.follow = [&commands](const FollowedNoticeLink& link) {
        // Accepted before its notice goes: the last notice's going empties the pending invitations.
        commands.AcceptInvitationFromLink(ReadHexId(link.rest), link.extra);
        return true;
    };
    invitation.forget = [&commands] { commands.ClearPendingInvitations(); };
    router.Register(std::move(invitation));
    NoticeLinkKind leave;
    leave.prefix = kLeaveLinkPrefix;
    leave.actionWord = "离开";
    leave.follow = [&commands](const FollowedNoticeLink& link) {
        const DWORD groupId = ReadHexId(link.rest);
        // The notice may outlive the room: if the user has left already, following the link does
        // nothing, and no second departure is sent.
        if (commands.Store().Holds(groupId)) commands.LeaveGroup(groupId, commands.OwnDepartureText());
        return true;
    };
    leave.forget = [&commands] { commands.ForgetRemovalRequests(); };
    router.Register(std::move(leave));
    NoticeLinkKind recordChange;
    recordChange.prefix = kRecordChangeLinkPrefix;
    recordChange.actionWord = "同意";
    recordChange.follow = [&commands](const FollowedNoticeLink& link) {
        const std::string_view rest = link.rest;
        // Sixteen characters in all: the first eight are the group id, the last eight the sender's
        // address. A link of another length is dropped without a command.
        if (rest.size() == 2 * kHexIdLength)
            commands.TakeRecordChangeFromLink(ReadHexId(rest.substr(0, kHexIdLength)),
                                              ReadHexId(rest.substr(kHexIdLength)));
        return true;
    };
    recordChange.forget = [&commands] { commands.ForgetRecordChangeRequests(); };
    router.Register(std::move(recordChange));
}

// Takes out the same four prefixes that were registered; a new kind of link needs a line in both
// functions.
void UnregisterGroupNoticeLinks(NoticeLinkRouter& router)
{
    router.Unregister(kGroupLinkPrefix);
    router.Unregister(kInvitationLinkPrefix);
    router.Unregister(kLeaveLinkPrefix);
    router.Unregister(kRecordChangeLinkPrefix);
}

std::string GroupNoticeLink(DWORD groupId)
{
    return kGroupLinkPrefix + GroupIdText(groupId);
}

std::string InvitationNoticeLink(DWORD groupId)
{
    return kInvitationLinkPrefix + GroupIdText(groupId);
}

std::string LeaveRequestLink(DWORD groupId)
{
    return kLeaveLinkPrefix + GroupIdText(groupId);
}

std::string RecordChangeRequestLink(DWORD groupId, DWORD senderAddress)
{
    // The order matters: the handler reads the group id from the front and the sender's address
    // from the rest.
    return kRecordChangeLinkPrefix + GroupIdText(groupId) + GroupIdText(senderAddress);
}
