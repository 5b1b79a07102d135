#pragma once
// Which records of the chat log a chat window's history shows: the one-to-one window's records of its
// peer, as the filter dialog ties them to it, and a group room's records; both from the day that the
// chosen range reaches back to.
#include "chat/chat_log_reader.h"
#include "net/buddy_record.h"

#include <cstdint>
#include <string>
#include <vector>

// The choices of the filter dialog "设置过滤条件": which names of a record must equal the peer's, and
// how far back to go.
struct ChatHistoryFilter {
    BOOL groupEqual = FALSE;
    BOOL hostEqual = FALSE;
    BOOL ipEqual = FALSE;
    BOOL loginEqual = FALSE;
    BOOL userEqual = FALSE;
    int range = static_cast<int>(ChatLogRange::kToday);
    BOOL macEqual = TRUE;
};

// A peer known by its identity is matched by it alone; one without by host, address and login name.
// A claimant of a marked identity (net/buddy_identity.h) is matched at its own address too: the
// buddy's history is the buddy's, and goes where the user moves its mark.
ChatHistoryFilter DefaultChatHistoryFilter(const BuddyRecord& peer, bool claimant = false);

// The group a record of the peer carries: the buddy's own group, or the peer's when the user keeps it
// in the default group.
std::string HistoryGroupOf(const BuddyRecord& peer);

// True when the filter ties a user of the log to the peer. An empty name on either side is not
// compared; a record without identity is the peer's only when the peer has none either.
bool IsUserOfPeer(const ChatLogUser& user, const BuddyRecord& peer, const ChatHistoryFilter& filter);

// The records of the peer from the start of the filter's range.
std::vector<std::uint32_t> PeerHistoryRecords(const ChatLogReader& log, const BuddyRecord& peer,
                                              const ChatHistoryFilter& filter, int today);

// True when an entry waiting for the writer is one of the peer's.
bool IsPendingEntryOfPeer(const ChatLogHeader& entry, const BuddyRecord& peer);

// The records of the group room (they carry its number as their address) from the start of the range.
std::vector<std::uint32_t> GroupHistoryRecords(const ChatLogReader& log, DWORD groupId, ChatLogRange range,
                                               int today);

// A line telling the user what reading passed over or cut off; empty when the log was whole.
std::string ChatLogDamageNote(const std::vector<ChatLogDamage>& damages);
