#pragma once
// When two host identities are the same host, and the one-line description of a user that logs,
// notices and dialogs show: "nickname[user] *(group/host/192.0.2.1)".
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <string>

class CBuddyList;
class CSettings;

// Same host and user name, without regard to ASCII case.
BOOL IsSameHostId(const HostId& a, const HostId& b);

// Reads NICKNAMECHECK_STR (1: the nickname alone) and IPADDRCHECK_STR (append the address).
std::string FormatHostDisplayText(const CSettings& settings, const BuddyRecord& record);

// The description of the listed record at the host's address and port when it is the same host;
// otherwise of a record holding only the host's names and address. The list may be null.
std::string MakeHostDisplayText(const CSettings& settings, const HostId& host, const CBuddyList* list);

// The buddy's display name, with the sign of a claimant of a marked identity after it when the settings
// are given: "copier【自称好友LiSi】" (the chat caption and the list style's name column).
std::string NameWithClaimSign(const BuddyRecord& buddy, const CSettings* settings);
// The group a chat names its peer by, the same in its caption and its header: for a plain client the
// group it announces; for this program's peers the user's own group of the buddy, followed by the
// announced one in brackets when that is another ("同事(开发组)"), or the announced one alone when the
// user gave none (the catch-all "我的好友" is none).
std::string ChatGroupText(const BuddyRecord& buddy);
// The caption of a one-to-one chat: "与 name(host) 对话中 (IP:address)", with " 组名:group" (ChatGroupText)
// when there is one, and the sign of a claimant of a marked identity (net/buddy_identity.h) when the
// settings are given.
std::string ChatWindowTitle(const BuddyRecord& buddy, const CSettings* settings);
