#pragma once
// How the group rooms name a member in their texts: "name(member key)". A record carries its owner in
// that form with whatever name the maker had (none when the maker never set a nickname) and its last
// modifier as a bare key; a name a text lacks is the one the program knows the key by.
#include "net/buddy_list.h"

#include <functional>
#include <string>
#include <string_view>

class CSettings;
class CMsgManager;

// The first buddy of this program's kind that the host list shows with the member key, or null.
const BuddyRecord* FirstMemberBuddy(const CBuddyList& hosts, std::string_view memberKey);

// The name this user goes by in the rooms: the nickname, or the login name when that is empty.
std::string OwnMemberName(const CSettings* settings, const CMsgManager* manager);

// The name the program knows a member key by: the user's own for its own key, else the display name
// of the buddy with that key; empty for a key nobody online has.
std::string KnownMemberName(const CBuddyList& hosts, const CSettings* settings, const CMsgManager* manager,
                            std::string_view memberKey);

// "name(key)" for a text "name(key)" or a bare key, an empty name filled by nameOf (which may answer
// empty too). A text of neither form stays as it is.
std::string NamedMemberText(std::string_view text, const std::function<std::string(std::string_view)>& nameOf);
