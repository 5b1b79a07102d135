#pragma once
// How the group rooms name a member in their texts. A record carries its owner as "name(member key)"
// with whatever name the maker had (none when the maker never set a nickname) and its last modifier as
// a bare key; the user reads the name, or the one the program knows the key by, and the key (a
// hardware id) only when no name is known.
#include "net/buddy_list.h"
#include "net/local_identity.h"

#include <functional>
#include <string>
#include <string_view>

class CSettings;

// The first buddy of this program's kind that the host list shows with the member key, or null.
const BuddyRecord* FirstMemberBuddy(const CBuddyList& hosts, std::string_view memberKey);

// The name this user goes by in the rooms: the nickname, or the login name when that is empty.
std::string OwnMemberName(const CSettings* settings, const LocalIdentity& own);

// The name the program knows a member key by: the user's own for its own key, else the display name
// of the buddy with that key; empty for a key nobody online has.
std::string KnownMemberName(const CBuddyList& hosts, const CSettings* settings, const LocalIdentity& own,
                            std::string_view memberKey);

// The name of a text "name(key)" or a bare key, an empty name filled by nameOf; the text as it is when
// nameOf answers empty too, or when it is of neither form.
std::string NamedMemberText(std::string_view text, const std::function<std::string(std::string_view)>& nameOf);
