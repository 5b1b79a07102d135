#pragma once
// The fixed records that the settings object keeps in its arrays: spam-filter rules, buddy groups with
// their per-group rights, the other-subnet addresses and the absence modes.
#include "platform/win_types.h"

#include <cstdint>
#include <string>
#include <type_traits>

// One spam-filter rule. A new rule has both texts empty and every number 0.
struct SpamRuleRecord {
    char content[260] = {};               // the text a message must equal or contain
    std::int32_t broadcastCondition = 0;  // 0 any message, 1 broadcast only, 2 not broadcast
    std::int32_t matchMode = 0;           // 1 the message contains content, 0 it equals it
    std::int32_t fileCondition = 0;       // 0 any, 1 only without files, 2 only with files
    std::int32_t action = 0;  // 0 pass, 1 block, 2 block and log, 3 block with sound, 4 log and sound
    char note[260] = {};
};

// One buddy group of the tree, stored raw (448 bytes, little-endian) in the MemberGroups blob, so
// the layout is a storage format. Most rights come in pairs: while the own-setting flag is 0 the
// system-wide setting applies to the group's members. A new record is collapsed, has stateFlag 1 and
// everything else 0 (buddy_groups.h makes the expanded records that loads and commands append).
struct BuddyGroupRecord {
    char name[52] = {};
    std::int32_t collapsed = 1;    // 1 while the group's rows are folded out of the buddy tree
    std::int32_t memberCount = 0;  // online buddies counted for the group; never trusted from storage
    // Option words 0 to 27, in this order (see OptionWord).
    std::int32_t reserved1 = 0;
    std::int32_t stateFlag = 1;
    std::int32_t ownRemoteAssist = 0, remoteAssist = 0;
    std::int32_t ownVoice = 0, voice = 0;
    std::int32_t ownJoinRoom = 0, joinRoom = 0;
    std::int32_t ownPictures = 0, pictures = 0;
    std::int32_t shareWithoutPassword = 0;
    std::int32_t blackList = 0;
    std::int32_t ownOnlineNotice = 0, onlineNotice = 0;
    std::int32_t ownShake = 0, shake = 0;
    std::int32_t ownStayVisible = 0, stayVisible = 0;
    std::int32_t ownOfflineNotice = 0, offlineNotice = 0;
    std::int32_t ownNoPopup = 0, noPopup = 0;
    std::int32_t ownFilePopup = 0, filePopup = 0;
    std::int32_t ownSpam = 0, spam = 0;
    std::int32_t ownSound = 0, sound = 0;
    char soundFile[260] = {};
    std::int32_t sortSetting = 0;        // member order in the tree: sort key mod 8, plus 8 for descending
    std::int32_t autoReceive = 0;        // own value + 10 x own-setting flag: 0, 1, 10 or 11
    std::uint32_t ipFrom = 0, ipTo = 0;  // address range, first octet in the top byte; 0 and 0: none

    static constexpr int kOptionWordCount = 28;

    // The option words by number, as the packet filter names them (blackList is 11, stayVisible 17).
    std::int32_t& OptionWord(int index);
    std::int32_t OptionWord(int index) const;
};

static_assert(sizeof(SpamRuleRecord) == 536 && std::is_trivially_copyable_v<SpamRuleRecord>);
static_assert(sizeof(BuddyGroupRecord) == 448 && std::is_trivially_copyable_v<BuddyGroupRecord>);

inline constexpr std::int32_t BuddyGroupRecord::*kBuddyGroupOptionWords[BuddyGroupRecord::kOptionWordCount] =
    {
        &BuddyGroupRecord::reserved1,
        &BuddyGroupRecord::stateFlag,
        &BuddyGroupRecord::ownRemoteAssist,
        &BuddyGroupRecord::remoteAssist,
        &BuddyGroupRecord::ownVoice,
        &BuddyGroupRecord::voice,
        &BuddyGroupRecord::ownJoinRoom,
        &BuddyGroupRecord::joinRoom,
        &BuddyGroupRecord::ownPictures,
        &BuddyGroupRecord::pictures,
        &BuddyGroupRecord::shareWithoutPassword,
        &BuddyGroupRecord::blackList,
        &BuddyGroupRecord::ownOnlineNotice,
        &BuddyGroupRecord::onlineNotice,
        &BuddyGroupRecord::ownShake,
        &BuddyGroupRecord::shake,
        &BuddyGroupRecord::ownStayVisible,
        &BuddyGroupRecord::stayVisible,
        &BuddyGroupRecord::ownOfflineNotice,
        &BuddyGroupRecord::offlineNotice,
        &BuddyGroupRecord::ownNoPopup,
        &BuddyGroupRecord::noPopup,
        &BuddyGroupRecord::ownFilePopup,
        &BuddyGroupRecord::filePopup,
        &BuddyGroupRecord::ownSpam,
        &BuddyGroupRecord::spam,
        &BuddyGroupRecord::ownSound,
        &BuddyGroupRecord::sound,
};

inline std::int32_t& BuddyGroupRecord::OptionWord(int index)
{
    return this->*kBuddyGroupOptionWords[index];
}
inline std::int32_t BuddyGroupRecord::OptionWord(int index) const
{
    return this->*kBuddyGroupOptionWords[index];
}

// The built-in buddy groups: the first two are never renamed or deleted; "自己" only starts the list.
inline constexpr const char kMyFriendsGroup[] = "我的好友";
inline constexpr const char kSelfGroup[] = "自己";
inline constexpr const char kBlackListGroup[] = "黑名单";

// Reset n records to a new element's values.
inline void ConstructSpamRuleRecords(SpamRuleRecord* records, int n)
{
    for (int i = 0; i < n; ++i)
        records[i] = SpamRuleRecord{};
}
inline void ConstructBuddyGroupRecords(BuddyGroupRecord* records, int n)
{
    for (int i = 0; i < n; ++i)
        records[i] = BuddyGroupRecord{};
}

// One address of the other-subnet list as the entry broadcast walks it: the dotted text it came from
// and the address resolved from it (network byte order, 0 when not resolved).
struct BroadcastNode {
    std::string text;
    DWORD address = 0;
};

// A host whose entry asked to be reached directly (dial-up option); both fields in network byte order.
struct DialUpHost {
    DWORD address = 0;
    DWORD port = 0;
};

// One absence mode: its auto-reply text and its name in the status menu.
struct AbsenceMode {
    char text[260] = {};
    char head[50] = {};
};
