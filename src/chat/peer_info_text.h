#pragma once
// The peer's data as the one-to-one chat window's side panel shows it: the built-in lines, the user's
// own template with placeholders, the identity text and the head icon.
#include "common/keyed_texts.h"
#include "net/buddy_record.h"

#include <string>
#include <string_view>
#include <vector>

// An identity of exactly 12 characters as six pairs joined by "-"; any other text unchanged.
std::string FormatIdentityForDisplay(std::string_view identity);

// The head-image list index of the peer's icon: 0 for a plain IPMSG client, else its head image
// (or its second one) counted from 1 when the list has it, else 1.
int PeerHeadIconIndex(const BuddyRecord& peer, int imageCount);

// The five built-in lines; "IP:" instead of "IP地址:" when a picture stands beside the text.
std::vector<std::string> BuiltInPeerInfoLines(const BuddyRecord& peer, bool pictureBeside);

// The template with the peer's data in its placeholders. The memo details ("#~$#"-separated office
// phone, home phone, mobile, e-mail, address, other) fill theirs; they are looked up only when the
// text still holds "##" after the basic placeholders.
std::string FillPeerPlaceholders(const std::string& templateText, const BuddyRecord& peer,
                                 const KeyedTexts& memoDetails);
