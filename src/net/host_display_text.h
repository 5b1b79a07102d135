#pragma once
// When two host identities are the same host, and the one-line description of a user that logs,
// notices and dialogs show: "nickname[user] *(group/host/192.0.2.1)".
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <string>

class CSettings;

// Same host and user name, without regard to ASCII case.
BOOL IsSameHostId(const HostId& a, const HostId& b);

// Reads NICKNAMECHECK_STR (1: the nickname alone) and IPADDRCHECK_STR (append the address).
std::string FormatHostDisplayText(const CSettings& settings, const BuddyRecord& record);
