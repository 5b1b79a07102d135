// The memo maps, the group-status map and the buddy groups, each stored as one binary value: a packed
// run of fixed-size records.
#include "common/config_store.h"
#include "common/settings.h"
#include "common/settings_persist.h"
#include "common/string_helpers.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A map stored as records of a NUL-padded key field and a NUL-padded value field.
struct MemoBlob {
    const char* name;
    std::size_t keySize;
    std::size_t valueSize;
    std::map<std::string, std::string> CSettings::*map;
};

constexpr MemoBlob kMemoBlobs[] = {
    {"memoGroupNames", 16, 50, &CSettings::memoGroupNames},
    {"memoNickNames", 16, 50, &CSettings::memoNickNames},
    {"memoUsesInfos", 16, 500, &CSettings::memoUsesInfos},
    {"memoHostStatus", 16, 16, &CSettings::memoHostStatus},
    {"ObjectGroupStatus", 50, 16, &CSettings::ObjectGroupStatus},
};

std::string FieldText(const BYTE* field, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

void PutField(std::vector<BYTE>& record, std::size_t offset, std::size_t size, const std::string& text)
{
    CopyStringN(reinterpret_cast<char*>(record.data() + offset), text.c_str(), static_cast<int>(size));
}

void AppendGroup(CSettings& settings, const BuddyGroupRecord& group)
{
    const std::string index = std::to_string(settings.MemberGroups.size());
    settings.MemberGroups.push_back(group);
    settings.groupNameIndex[group.name] = index;
    if (group.ipFrom != 0 && group.ipTo != 0) settings.rangeGroupNameIndex[group.name] = index;
}

BuddyGroupRecord NewGroup(const char* name, std::int32_t userGroup)
{
    BuddyGroupRecord group;
    CopyStringN(group.name, name, sizeof group.name);
    group.userGroup = userGroup;
    return group;
}

bool HasGroup(const CSettings& settings, const std::string& name)
{
    return std::any_of(settings.MemberGroups.begin(), settings.MemberGroups.end(),
                       [&](const BuddyGroupRecord& group) { return name == group.name; });
}

}  // namespace

void ReadMemoBlobs(CConfigStore& store, CSettings& settings, std::vector<std::string>& memoGroupNames)
{
    memoGroupNames.clear();
    for (const MemoBlob& blob : kMemoBlobs) {
        std::map<std::string, std::string>& map = settings.*blob.map;
        map.clear();
        const std::size_t recordSize = blob.keySize + blob.valueSize;
        const std::vector<BYTE> bytes = ReadBinaryValue(store, blob.name);
        if (bytes.size() % recordSize != 0) continue;  // not whole records: ignored as a whole
        for (std::size_t offset = 0; offset + recordSize <= bytes.size(); offset += recordSize) {
            const std::string value = FieldText(&bytes[offset + blob.keySize], blob.valueSize);
            map[FieldText(&bytes[offset], blob.keySize)] = value;
            if (blob.map == &CSettings::memoGroupNames &&
                std::find(memoGroupNames.begin(), memoGroupNames.end(), value) == memoGroupNames.end())
                memoGroupNames.push_back(value);
        }
    }
}

void WriteMemoBlobs(CConfigStore& store, CSettings& settings)
{
    for (const MemoBlob& blob : kMemoBlobs) {
        const std::size_t recordSize = blob.keySize + blob.valueSize;
        std::vector<BYTE> bytes;
        for (const auto& [key, value] : settings.*blob.map) {
            std::vector<BYTE> record(recordSize, 0);
            PutField(record, 0, blob.keySize, MakeUpperAscii(key));
            PutField(record, blob.keySize, blob.valueSize, value);
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        WriteBinaryValue(store, blob.name, bytes);
    }
}

void ReadBuddyGroups(CConfigStore& store, CSettings& settings, const std::vector<std::string>& memoGroupNames)
{
    settings.MemberGroups.clear();
    settings.groupNameIndex.clear();
    settings.rangeGroupNameIndex.clear();
    const std::vector<BYTE> bytes = ReadBinaryValue(store, "MemberGroups");
    if (bytes.size() % sizeof(BuddyGroupRecord) == 0) {
        for (std::size_t offset = 0; offset < bytes.size(); offset += sizeof(BuddyGroupRecord)) {
            BuddyGroupRecord group;
            std::memcpy(&group, &bytes[offset], sizeof group);
            // A stored file may come from anywhere: its texts are ended inside their fields.
            group.name[sizeof group.name - 1] = '\0';
            group.soundFile[sizeof group.soundFile - 1] = '\0';
            group.runtimeState = 0;
            AppendGroup(settings, group);
        }
    }
    if (!HasGroup(settings, kMyFriendsGroup)) AppendGroup(settings, NewGroup(kMyFriendsGroup, 0));
    if (bytes.empty()) AppendGroup(settings, NewGroup(kSelfGroup, 0));
    if (!HasGroup(settings, kBlackListGroup)) AppendGroup(settings, NewGroup(kBlackListGroup, 0));
    for (const std::string& name : memoGroupNames)
        if (!HasGroup(settings, name)) AppendGroup(settings, NewGroup(name.c_str(), 1));
}

void WriteBuddyGroups(CConfigStore& store, const CSettings& settings)
{
    const BYTE* first = reinterpret_cast<const BYTE*>(settings.MemberGroups.data());
    WriteBinaryValue(
        store, "MemberGroups",
        std::vector<BYTE>(first, first + settings.MemberGroups.size() * sizeof(BuddyGroupRecord)));
}
