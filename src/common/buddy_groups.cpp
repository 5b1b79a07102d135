/*
 * Keeps an ordered list of buddy groups inside the settings, together with two maps from group
 * name to list position. Loading fills the list from raw stored records, adds the groups that must
 * exist and then builds the maps; storing writes the records back as raw bytes. Editing functions
 * check the position or the name first, change the list and rebuild both maps, because an
 * insertion, removal or swap shifts positions. Lookups go through the maps, while name checks
 * search the list itself.
 */
#include "common/buddy_groups.h"

#include "common/settings.h"
#include "common/string_helpers.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

// Records are copied byte for byte between memory and the stored value, so number fields need the
// same byte order in both.
static_assert(std::endian::native == std::endian::little, "MemberGroups holds little-endian records");

namespace {

std::string RecordName(const BuddyGroupRecord& record)
{
    return std::string(FixedFieldText(record.name));
}

int ScanBuddyGroups(const CSettings& settings, const std::string& name)
{
    // Searches the list and not the index, so it also works while RebuildBuddyGroups is still
    // filling the list. The first match wins.
    for (std::size_t i = 0; i < settings.MemberGroups.size(); ++i)
        if (RecordName(settings.MemberGroups[i]) == name) return static_cast<int>(i);
    return -1;
}

BOOL IsValidPosition(const CSettings& settings, int position)
{
    return position >= 0 && position < static_cast<int>(settings.MemberGroups.size());
}

void AppendIfMissing(CSettings& settings, const char* name)
{
    // Leaves the indexes untouched; the caller has to reindex once it has added its groups.
    if (ScanBuddyGroups(settings, name) < 0) settings.MemberGroups.push_back(MakeBuddyGroupRecord(name));
}

}  // namespace

BuddyGroupRecord MakeBuddyGroupRecord(const std::string& name)
{
    BuddyGroupRecord record;
    CopyStringN(record.name, name.c_str(), sizeof record.name);
    record.collapsed = 0;
    return record;
}

void RebuildBuddyGroups(CSettings& settings, const BYTE* stored, std::size_t length,
                        const std::vector<std::string>& memoGroupNames)
{
    auto& groups = settings.MemberGroups;
    groups.clear();
    // A length of 1000 is no multiple of 448 and loads no record, but it still counts as something
    // stored, so the self group is not added below.
    if (stored != nullptr && length % kBuddyGroupRecordSize == 0) {
        for (std::size_t offset = 0; offset < length; offset += kBuddyGroupRecordSize) {
            BuddyGroupRecord record;
            // Copied, not cast, since the stored bytes need not be aligned for a record.
            std::memcpy(&record, stored + offset, kBuddyGroupRecordSize);
            // Stored text may fill its whole field; a final NUL keeps later reads of it as a C
            // string inside the record.
            record.name[sizeof record.name - 1] = 0;
            record.soundFile[sizeof record.soundFile - 1] = 0;
            record.memberCount = 0;
            groups.push_back(record);
        }
    }
    const bool nothingStored = stored == nullptr || length == 0;
    AppendIfMissing(settings, kMyFriendsGroup);
    if (nothingStored) AppendIfMissing(settings, kSelfGroup);
    AppendIfMissing(settings, kBlackListGroup);
    for (const std::string& groupName : memoGroupNames)
        if (!groupName.empty()) AppendIfMissing(settings, groupName.c_str());
    // Must come last: the appends above change only the list.
    ReindexBuddyGroups(settings);
}

std::vector<BYTE> StoreBuddyGroups(const CSettings& settings)
{
    std::vector<BYTE> value(settings.MemberGroups.size() * kBuddyGroupRecordSize);
    if (!value.empty()) std::memcpy(value.data(), settings.MemberGroups.data(), value.size());
    return value;
}

void ReindexBuddyGroups(CSettings& settings)
{
    settings.groupNameIndex.clear();
    settings.rangeGroupNameIndex.clear();
    for (std::size_t i = 0; i < settings.MemberGroups.size(); ++i) {
        const BuddyGroupRecord& record = settings.MemberGroups[i];
        const std::string position = std::to_string(i);
        // Positions are kept as decimal text, \"2\" for the third group. When two records share a
        // name, the later one overwrites the entry.
        settings.groupNameIndex[RecordName(record)] = position;
        // A range counts only when both ends are non-zero. As the maps were cleared first, a group
        // whose range was removed drops out here.
        if (record.ipFrom != 0 && record.ipTo != 0)
            settings.rangeGroupNameIndex[RecordName(record)] = position;
    }
}

int FindBuddyGroup(const CSettings& settings, const std::string& name)
{
    const auto found = settings.groupNameIndex.find(name);
    if (found == settings.groupNameIndex.end()) return -1;
    const long position = std::strtol(found->second.c_str(), nullptr, 10);
    // Guards against an index that no longer fits the list, so callers can use any result other
    // than -1 as a subscript.
    return position >= 0 && position < static_cast<long>(settings.MemberGroups.size())
               ? static_cast<int>(position)
               : -1;
}

int LocateBuddyGroup(const CSettings& settings, const std::string& name)
{
    const int position = FindBuddyGroup(settings, name);
    return position >= 0 ? position : ScanBuddyGroups(settings, name);
}

BOOL IsFixedBuddyGroup(const std::string& name)
{
    return name == kMyFriendsGroup || name == kBlackListGroup;
}

std::string TrimGroupName(const std::string& name)
{
    // Only blanks at the end go: \" a  \" becomes \" a\", and a name of nothing but blanks becomes
    // empty.
    const std::size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

BOOL IsAcceptableNewGroupName(const CSettings& settings, const std::string& name)
{
    const std::string trimmed = TrimGroupName(name);
    // Names with trailing blanks are refused, not trimmed, so callers pass user input through
    // TrimGroupName first. The limit counts bytes, not characters.
    return !trimmed.empty() && trimmed == name && name.size() <= kMaxBuddyGroupNameLength &&
           ScanBuddyGroups(settings, name) < 0;
}

BOOL AppendBuddyGroup(CSettings& settings, const BuddyGroupRecord& record)
{
    return InsertBuddyGroup(settings, record, static_cast<int>(settings.MemberGroups.size()));
}

BOOL InsertBuddyGroup(CSettings& settings, const BuddyGroupRecord& record, int position)
{
    if (!IsAcceptableNewGroupName(settings, RecordName(record))) return FALSE;
    // Out-of-range positions are moved to the nearest end: in a list of 3, -5 becomes 0 and 99
    // becomes 3.
    position = std::clamp(position, 0, static_cast<int>(settings.MemberGroups.size()));
    settings.MemberGroups.insert(settings.MemberGroups.begin() + position, record);
    ReindexBuddyGroups(settings);
    return TRUE;
}

BOOL RemoveBuddyGroup(CSettings& settings, int position)
{
    // The position test has to stand first, since the name is read from that element.
    if (!IsValidPosition(settings, position) ||
        IsFixedBuddyGroup(RecordName(settings.MemberGroups[position])))
        return FALSE;
    settings.MemberGroups.erase(settings.MemberGroups.begin() + position);
    ReindexBuddyGroups(settings);
    return TRUE;
}

BOOL RenameBuddyGroup(CSettings& settings, int position, const std::string& newName)
{
    if (!IsValidPosition(settings, position)) return FALSE;
    BuddyGroupRecord& record = settings.MemberGroups[position];
    // The current name is already in the list, so renaming a group to its own name fails here as
    // well.
    if (IsFixedBuddyGroup(RecordName(record)) || !IsAcceptableNewGroupName(settings, newName)) return FALSE;
    CopyStringN(record.name, newName.c_str(), sizeof record.name);
    ReindexBuddyGroups(settings);
    return TRUE;
}

BOOL SwapBuddyGroups(CSettings& settings, int first, int second)
{
    if (!IsValidPosition(settings, first) || !IsValidPosition(settings, second)) return FALSE;
    // Whole records change places, and the fixed groups may be moved too; only their names and
    // their presence are protected.
    std::swap(settings.MemberGroups[first], settings.MemberGroups[second]);
    ReindexBuddyGroups(settings);
    return TRUE;
}

BOOL SetBuddyGroupRange(CSettings& settings, int position, DWORD from, DWORD to)
{
    if (!IsValidPosition(settings, position)) return FALSE;
    settings.MemberGroups[position].ipFrom = from;
    settings.MemberGroups[position].ipTo = to;
    ReindexBuddyGroups(settings);
    return TRUE;
}
