#pragma once
// What the action word of a notice does, read from its link and extra text.
#include "platform/win_types.h"

#include <string>

enum class NoticeLinkKind {
    kOpen,         // a program, document or web address
    kBuddyByIp,    // "#IP:" and the address as the buddy record holds it, as a signed decimal
    kBuddyByMac,   // "#MAC:" and the identity text
    kGroup,        // "#QUNID:" and the group id in hexadecimal
    kGroupInvite,  // "#ADDQUNID:" and the group id in hexadecimal
    kReminder,     // the extra text starts with "#DAYCLOCK:"
};

struct NoticeLink {
    NoticeLinkKind kind = NoticeLinkKind::kOpen;
    std::string rest;  // the link after its prefix (the whole link for kOpen and kReminder)
};

// Links are classified by a prefix at their very start, and only while the extra text is empty.
NoticeLink ClassifyNoticeLink(const std::string& link, const std::string& extra);

// The address of an "#IP:" link (a leading minus gives the same 32-bit pattern); 0 when unreadable.
DWORD NoticeLinkAddress(const std::string& rest);

// The word over the action of a notice in the buddy panel's popup: "同意" for an invitation, "打开"
// for any other link, nothing without one.
std::string NoticeActionWord(const std::string& link);

// A link that came from a peer or a web page is opened only when it is an http or https address.
BOOL IsWebAddress(const std::string& link);
