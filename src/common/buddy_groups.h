#pragma once
// The buddy-group list of the settings (MemberGroups) with its two indexes: the group position index
// (groupNameIndex, every group) and the IP-range index (rangeGroupNameIndex, the groups with a range),
// both name -> decimal position. Every writer here leaves the indexes matching the list.
#include "common/settings_records.h"
#include "platform/win_types.h"

#include <cstddef>
#include <string>
#include <vector>

class CSettings;

inline constexpr std::size_t kBuddyGroupRecordSize = sizeof(BuddyGroupRecord);
// The longest group name a user may enter, in bytes.
inline constexpr std::size_t kMaxBuddyGroupNameLength = 48;

// A record as loads and commands append it: the name (cut to the field), expanded, stateFlag 1.
BuddyGroupRecord MakeBuddyGroupRecord(const std::string& name);

// Rebuilds the list from the stored MemberGroups value (length 0: nothing stored) and the distinct
// group names of the memo-group map in the order given: the stored records with their counts cleared
// (a length that is no multiple of 448 loads none), then "我的好友" when missing, "自己" only when
// nothing was stored, "黑名单" when missing, and an expanded record per memo group name that has none
// (an empty name makes no group).
void RebuildBuddyGroups(CSettings& settings, const BYTE* stored, std::size_t length,
                        const std::vector<std::string>& memoGroupNames);

// The MemberGroups value: the records back to back in list order.
std::vector<BYTE> StoreBuddyGroups(const CSettings& settings);

// Rebuilds both indexes from the list.
void ReindexBuddyGroups(CSettings& settings);

// The position of the named group through the position index, -1 when it is not there or its
// position lies outside the list.
int FindBuddyGroup(const CSettings& settings, const std::string& name);
// The same, falling back on a search of the list by name when the index does not know the name.
int LocateBuddyGroup(const CSettings& settings, const std::string& name);

// "我的好友" and "黑名单" keep their names and are never deleted.
BOOL IsFixedBuddyGroup(const std::string& name);
// A name as dialogs take it: trailing blanks removed.
std::string TrimGroupName(const std::string& name);
// Non-empty after trimming, at most 48 bytes, and no group bears it yet.
BOOL IsAcceptableNewGroupName(const CSettings& settings, const std::string& name);

// Appends a group (TRUE) unless its name is not acceptable as a new name.
BOOL AppendBuddyGroup(CSettings& settings, const BuddyGroupRecord& record);
// The same at a position (0 puts it before the others).
BOOL InsertBuddyGroup(CSettings& settings, const BuddyGroupRecord& record, int position);
// Removes the group at the position; refuses the fixed groups and positions outside the list. The
// caller moves the group's memo-group entries first.
BOOL RemoveBuddyGroup(CSettings& settings, int position);
// Renames the group at the position; refuses the fixed groups, an unchanged name and names that are
// not acceptable as new names. The caller moves the memo-group entries.
BOOL RenameBuddyGroup(CSettings& settings, int position, const std::string& newName);
// Swaps two groups (moving up and down); FALSE for positions outside the list.
BOOL SwapBuddyGroups(CSettings& settings, int first, int second);
// Sets a group's IP range (first octet in the top byte; 0 and 0 removes it).
BOOL SetBuddyGroupRange(CSettings& settings, int position, DWORD from, DWORD to);
