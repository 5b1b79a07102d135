#pragma once
// The search of the host list for a buddy running a newer version of the program than this one.
#include "net/buddy_list.h"

#include <functional>
#include <string>

// One of the buddies with the highest extension level above this program's own (a buddy above it
// runs a newer version), chosen by pick modulo their count; null when none is above. Only hosts that
// trusted says the user marked count: any host may announce any level, and the notice's button asks it
// for a program to run.
const BuddyRecord* FindNewerLanVersion(const CBuddyList& hosts, int pick,
                                       const std::function<bool(const BuddyRecord&)>& trusted);

// The notice naming that buddy: display name, host name, dotted address and peer group.
std::string FormatLanVersionNotice(const BuddyRecord& buddy);
