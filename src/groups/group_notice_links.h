#pragma once
// The group rooms' kinds of notice link: "#QUNID:" shows the room's window, "#ADDQUNID:" (the word
// "同意") accepts the invitation that the notice's extra text names by its sender's address ("%08x"
// as held), whose notice then goes; "#LEAVEQUNID:" (the word "离开") leaves a
// room whose removal was asked by someone who may not remove; "#TAKEQUNINFO:" (the word "同意")
// takes a record change from an owner key nobody vouched for; invitations and requests wait only as
// long as the popup keeps notices.
#include "platform/win_types.h"

#include <string>

class CGroupCommands;
class GroupViewsPort;
class NoticeLinkRouter;

void RegisterGroupNoticeLinks(NoticeLinkRouter& router, CGroupCommands& commands, GroupViewsPort& views);
// The rooms' kinds leave the router, before the commands and views they reach go.
void UnregisterGroupNoticeLinks(NoticeLinkRouter& router);

// The links of the rooms' notices, with the group id in hexadecimal ("#QUNID:%08x", "#ADDQUNID:%08x",
// "#LEAVEQUNID:%08x").
std::string GroupNoticeLink(DWORD groupId);
std::string InvitationNoticeLink(DWORD groupId);
std::string LeaveRequestLink(DWORD groupId);
// "#TAKEQUNINFO:%08x%08x": the group id, then the sender's address as it is held.
std::string RecordChangeRequestLink(DWORD groupId, DWORD senderAddress);
