// The memo maps, the group-status map and the buddy groups, each stored as one binary value: a packed
// run of fixed-size records.
#include "common/buddy_groups.h"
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
    // A pointer to member lets one loop in the reader and one in the writer serve all the maps.
    KeyedTexts CSettings::*map;
};

// The field sizes are the storage format. Changing one shifts the record boundaries, so blobs
// already stored would be dropped or cut in the wrong places.
constexpr MemoBlob kMemoBlobs[] = {
    {"memoGroupNames", 16, 50, &CSettings::memoGroupNames},
    {"memoNickNames", 16, 50, &CSettings::memoNickNames},
    {"memoUsesInfos", 16, 500, &CSettings::memoUsesInfos},
    {"memoHostStatus", 16, 16, &CSettings::memoHostStatus},
    {"memoAddresses", 16, 16, &CSettings::memoAddresses},
    {"memoPorts", 16, 8, &CSettings::memoPorts},
    {"memoKeys", 16, 33, &CSettings::memoKeys},
    {"memoLastHeard", 16, 21, &CSettings::memoLastHeard},
    {"memoFormerPlaces", 16, 22, &CSettings::memoFormerPlaces},
    {"ObjectGroupStatus", 50, 16, &CSettings::ObjectGroupStatus},
};

// The search for the NUL stops at size, so a field filled to its last byte is read whole without
// running into the next one.
std::string FieldText(const BYTE* field, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

// The caller must supply a record that covers offset + size; bytes behind the text rely on the
// record having been zero-filled.
void PutField(std::vector<BYTE>& record, std::size_t offset, std::size_t size, const std::string& text)
{
    CopyStringN(reinterpret_cast<char*>(record.data() + offset), text.c_str(), static_cast<int>(size));
}

}  // namespace

void ReadMemoBlobs(CConfigStore& store, CSettings& settings, std::vector<std::string>& memoGroupNames)
{
    memoGroupNames.clear();
    for (const MemoBlob& blob : kMemoBlobs) {
        KeyedTexts& map = settings.*blob.map;
        // Cleared before the blob is read, so an absent or rejected blob leaves the map empty.
        map.clear();
        const std::size_t recordSize = blob.keySize + blob.valueSize;
        const std::vector<BYTE> bytes = ReadBinaryValue(store, blob.name);
        // A memoPorts record takes 16 + 8 = 24 bytes: 48 bytes hold two records, while 50 leave a
        // remainder of 2. An empty blob passes and adds nothing.
        if (bytes.size() % recordSize != 0) continue;  // not whole records: ignored as a whole
        for (std::size_t offset = 0; offset + recordSize <= bytes.size(); offset += recordSize) {
            const std::string value = FieldText(&bytes[offset + blob.keySize], blob.valueSize);
            map[FieldText(&bytes[offset], blob.keySize)] = value;
            // Only the group-name map feeds this list. The linear search keeps the names distinct
            // and in the order they were first met.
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
            // Keys are upper-cased on writing only; the reader takes them as stored.
            PutField(record, 0, blob.keySize, MakeUpperAscii(key));
            PutField(record, blob.keySize, blob.valueSize, value);
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        WriteBinaryValue(store, blob.name, bytes);
    }
}

// Needs the names collected by ReadMemoBlobs, so that must run first. Without a stored value the
// rebuild gets zero bytes and works from the names alone.
void ReadBuddyGroups(CConfigStore& store, CSettings& settings, const std::vector<std::string>& memoGroupNames)
{
    const std::vector<BYTE> bytes = ReadBinaryValue(store, "MemberGroups");
    RebuildBuddyGroups(settings, bytes.data(), bytes.size(), memoGroupNames);
}

void WriteBuddyGroups(CConfigStore& store, const CSettings& settings)
{
    WriteBinaryValue(store, "MemberGroups", StoreBuddyGroups(settings));
}
