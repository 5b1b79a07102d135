#pragma once
// The search of the host list for a buddy running a newer version of the program than this one.
#include "net/buddy_list.h"

#include <string>

// One of the buddies with the highest extension level above this program's own (a buddy above it
// runs a newer version), chosen by pick modulo
// their count; null when none is above.
const BuddyRecord* FindNewerLanVersion(const CBuddyList& hosts, int pick);

// The notice naming that buddy: display name, host name, dotted address and peer group.
std::string FormatLanVersionNotice(const BuddyRecord& buddy);
