#pragma once
// The buddy panel's kinds of notice link: "#IP:" and "#MAC:" open the chat of the host the notice is
// about, found at the place the notice keeps (net/buddy_notice.h); "#MARKMOVE:" moves marks; any other link,
// since it may come from a peer or a web page, is opened only when it is a web address.
#include "platform/win_types.h"

#include <string>

class CBuddyPanelDlg;
class NoticeLinkRouter;

void RegisterBuddyNoticeLinks(NoticeLinkRouter& router, CBuddyPanelDlg& panel);

// The address of an "#IP:" link, the buddy record's as a signed decimal (a leading minus gives the
// same 32-bit pattern); 0 when unreadable.
DWORD NoticeLinkAddress(const std::string& rest);

// A link that came from a peer or a web page is opened only when it is an http or https address.
BOOL IsWebAddress(const std::string& link);
