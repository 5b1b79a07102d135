/*
 * Picks out the chat log records that belong to one peer or one group room. Each user of the log
 * is judged first, which gives one flag per user; the log turns the flags into record indexes, and
 * those before the start of the range are dropped. Entries still waiting to be written are matched
 * on their own, by host comparison, and damage met in reading becomes a line of text.
 */
#include "chat/chat_history.h"

#include "common/string_helpers.h"
#include "net/buddy_notice.h"
#include "net/buddy_order.h"

#include <cstdio>

namespace {

// White space at the right end is cut first, so a name of blanks counts as empty and matches
// whatever the other side has.
bool SameWhenBothGiven(std::string_view logged, std::string_view peer)
{
    logged = TrimRightWhiteSpace(logged);
    peer = TrimRightWhiteSpace(peer);
    return logged.empty() || peer.empty() || logged == peer;
}

}  // namespace

ChatHistoryFilter DefaultChatHistoryFilter(const BuddyRecord& peer, bool claimant)
{
    ChatHistoryFilter filter;
    const bool known = !TrimRightWhiteSpace(FixedFieldText(peer.identity)).empty();
    // For a peer without identity macEqual stays on as well: empty must then equal empty, which
    // keeps out the records of users that have one.
    filter.hostEqual = filter.ipEqual = filter.loginEqual = known ? FALSE : TRUE;
    // For a known peer this narrows the match, since identity and address must then both be equal.
    if (claimant) filter.ipEqual = TRUE;
    filter.macEqual = TRUE;
    return filter;
}

std::string HistoryGroupOf(const BuddyRecord& peer)
{
    return LogGroupName(peer);
}

bool IsUserOfPeer(const ChatLogUser& user, const BuddyRecord& peer, const ChatHistoryFilter& filter)
{
    const std::string_view identity = TrimRightWhiteSpace(FixedFieldText(peer.identity));
    // This holds even with macEqual off; otherwise a record with no identity and empty names could
    // pass the lenient comparisons below.
    if (user.identity.empty() && !identity.empty()) return false;
    if (filter.macEqual && user.identity != identity) return false;
    if (filter.userEqual && !SameWhenBothGiven(user.displayName, FixedFieldText(peer.displayName))) return false;
    if (filter.groupEqual && !SameWhenBothGiven(user.groupName, HistoryGroupOf(peer))) return false;
    if (filter.loginEqual && !SameWhenBothGiven(user.loginName, FixedFieldText(peer.userName))) return false;
    if (filter.hostEqual && !SameWhenBothGiven(user.hostName, FixedFieldText(peer.hostName))) return false;
    // The address is compared exactly: unlike an empty name, a zero address does not match
    // everything.
    if (filter.ipEqual && user.address != peer.address) return false;
    return true;
}

std::vector<std::uint32_t> PeerHistoryRecords(const ChatLogReader& log, const BuddyRecord& peer,
                                              const ChatHistoryFilter& filter, int today)
{
    ChatLogFilter users;
    // The flags are matched to users by position, so every user must add one, in the order of
    // Users().
    for (const ChatLogUser& user : log.Users())
        users.users.push_back(IsUserOfPeer(user, peer, filter));
    if (users.users.empty()) return {};
    std::vector<std::uint32_t> records = log.Select(users);
    const std::size_t first = log.FirstOfRange(static_cast<ChatLogRange>(filter.range), today);
    // The range works on record indexes: with first at 40, record 38 goes and 41 stays.
    std::erase_if(records, [first](std::uint32_t index) { return index < first; });
    return records;
}

bool IsPendingEntryOfPeer(const ChatLogHeader& entry, const BuddyRecord& peer)
{
    const HostId& host = peer;
    // The entry is put into a HostId so that CompareBuddyRecords can take it. The copies use the
    // size of the HostId's fields, so the entry's fields must not be shorter.
    const HostId logged = [&] {
        HostId id;
        std::memcpy(id.userName, entry.loginName, sizeof id.userName);
        std::memcpy(id.hostName, entry.hostName, sizeof id.hostName);
        id.address = entry.address;
        id.port = entry.port;
        return id;
    }();
    // Identities count only when both sides have one; they must then agree along with comparisons
    // 1 and 2. Otherwise comparison 3 has to agree too.
    if (peer.identity[0] != '\0' && entry.identity[0] != '\0')
        return FixedFieldText(peer.identity) == FixedFieldText(entry.identity) &&
               CompareBuddyRecords(&logged, &host, 1) == 0 && CompareBuddyRecords(&logged, &host, 2) == 0;
    return CompareBuddyRecords(&logged, &host, 3) == 0 && CompareBuddyRecords(&logged, &host, 1) == 0 &&
           CompareBuddyRecords(&logged, &host, 2) == 0;
}

std::vector<std::uint32_t> GroupHistoryRecords(const ChatLogReader& log, DWORD groupId, ChatLogRange range,
                                               int today)
{
    ChatLogFilter users;
    // Only the address decides here; identity and names of the log's users are not looked at.
    for (const ChatLogUser& user : log.Users())
        users.users.push_back(user.address == groupId);
    if (users.users.empty()) return {};
    std::vector<std::uint32_t> records = log.Select(users);
    const std::size_t first = log.FirstOfRange(range, today);
    std::erase_if(records, [first](std::uint32_t index) { return index < first; });
    return records;
}

std::string ChatLogDamageNote(const std::vector<ChatLogDamage>& damages)
{
    if (damages.empty()) return {};
    char note[200];
    // A cut is looked for in the last damage only, and its offset is then the one named. Otherwise
    // the note gives the count and the first place. Both front() and back() need the early return
    // for an empty list.
    if (damages.back().cut)
        std::snprintf(note, sizeof note, "聊天记录文件从第 %llu 字节起不完整，已读出此前的记录并截去不完整的部分。",
                      static_cast<unsigned long long>(damages.back().offset));
    else
        std::snprintf(note, sizeof note, "聊天记录文件有 %zu 处损坏（第一处在第 %llu 字节），已读出损坏之外的记录。",
                      damages.size(), static_cast<unsigned long long>(damages.front().offset));
    return note;
}
