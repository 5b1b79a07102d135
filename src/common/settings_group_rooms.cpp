// The group rooms under QUNGROUP_STR: one binary value per room, named by the room's id in eight
// lower-case hexadecimal digits, holding a marked block of the room's record and its members'
// identity texts, enciphered with the id as key.
#include "common/blowfish.h"
#include "common/config_store.h"
#include "common/settings_links.h"
#include "common/settings_persist.h"
#include "common/string_helpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kGroupRoomsKey[] = "QUNGROUP_STR";
// Ten letters are given and the other six bytes are zero. The reader compares all 16, so the zeros
// belong to the mark.
constexpr BYTE kMarker[16] = {'Q', 'U', 'N', 'M', 'S', 'G', 'M', 'A', 'R', 'K'};
constexpr std::size_t kRecordOffset = sizeof kMarker;
constexpr std::size_t kCountOffset = kRecordOffset + kGroupRecordSize;  // 632
constexpr std::size_t kMembersOffset = kCountOffset + 4;                // 636
constexpr std::size_t kMemberSize = 16;
// Reading asks for at most this many bytes and writing leaves out a larger block. With 984 members
// a block has 636 + 16 * 984 = 16380 bytes, which the padding brings to exactly 16384.
constexpr std::size_t kMaxStoredBlock = 16384;
constexpr int kCipherOptions = CBlowfish::kOptionCbc | CBlowfish::kOptionPkcs5Padding;

DWORD ReadLittleEndian(const BYTE* bytes)
{
    // The top byte is widened to DWORD first, because 0x80 or more shifted by 24 does not fit a
    // signed int.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

void WriteLittleEndian(BYTE* bytes, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

std::string IdText(DWORD id)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", id);
    return text;
}

CBlowfish CipherOf(DWORD id)
{
    // The key is the id's four bytes, lowest first: 0x12345678 gives 78 56 34 12 whatever the
    // machine's byte order.
    BYTE key[4];
    WriteLittleEndian(key, id);
    return CBlowfish(key, sizeof key);
}

// One stored room: deciphered and checked, then handed to the application with its members.
void ReadGroupRoom(CConfigStore& store, const std::string& name)
{
    std::vector<BYTE> value = ReadBinaryValue(store, name.c_str(), static_cast<DWORD>(kMaxStoredBlock), TRUE);
    if (value.size() < kCountOffset) return;

    const DWORD id = static_cast<DWORD>(std::strtoul(name.c_str(), nullptr, 16));
    const DWORD length =
        CipherOf(id).Decrypt(value.data(), value.data(), static_cast<DWORD>(value.size()), kCipherOptions);
    // The deciphered length is checked anew. A block of 632 bytes, ending right after the record,
    // still passes and gives a room without members.
    if (length < kCountOffset || std::memcmp(value.data(), kMarker, sizeof kMarker) != 0) return;

    GroupRecordBytes record;
    std::copy_n(value.begin() + kRecordOffset, kGroupRecordSize, record.begin());
    const std::string idText = IdText(ReadLittleEndian(record.data()));
    // The id inside the record must agree with the name that supplied the key. IdText writes
    // lower-case digits, so "0000002a" passes and "0000002A" is refused.
    if (idText != TrimRightWhiteSpace(name)) return;

    const SettingsLinks& links = GetSettingsLinks();
    // The room is handed over before its count is checked, so a damaged member list costs the
    // members but not the room.
    if (links.addGroupRoom) links.addGroupRoom(record);
    if (length < kMembersOffset || !links.addGroupMember) return;
    const std::size_t count = ReadLittleEndian(&value[kCountOffset]);
    // The length must fit the count exactly: three members need 636 + 48 = 684 bytes.
    if (count == 0 || length != kMembersOffset + kMemberSize * count) return;
    for (std::size_t i = 0; i < count; ++i) {
        const char* member = reinterpret_cast<const char*>(&value[kMembersOffset + kMemberSize * i]);
        // strnlen stops after 16 bytes if a field has no NUL. The first argument is room id plus
        // member text, the form WriteGroupRooms takes apart again.
        links.addGroupMember(idText + std::string(member, strnlen(member, kMemberSize)), idText);
    }
}

}  // namespace

void ReadGroupRooms(CConfigStore& store)
{
    const SettingsLinks& links = GetSettingsLinks();
    // This comes before the key is opened, so it also happens when no rooms are stored.
    if (links.clearGroupIdMap) links.clearGroupIdMap();
    if (!store.OpenKey(kGroupRoomsKey, FALSE)) return;
    char name[100];
    for (int index = 0;; ++index) {
        if (!store.EnumValue(index, name, sizeof name) && !store.EnumKey(index, name, sizeof name)) break;
        ReadGroupRoom(store, name);
    }
    store.CloseKey();
}

void WriteGroupRooms(CConfigStore& store)
{
    // The old key goes first, so a room that no longer exists leaves no value behind, even when
    // there are no rooms to write.
    store.DeleteKeyTree(kGroupRoomsKey);
    const SettingsLinks& links = GetSettingsLinks();
    const std::vector<GroupRecordBytes> rooms =
        links.groupRooms ? links.groupRooms() : std::vector<GroupRecordBytes>{};
    if (rooms.empty() || !store.OpenKey(kGroupRoomsKey, TRUE)) return;
    const std::map<std::string, std::string> members =
        links.groupMembers ? links.groupMembers() : std::map<std::string, std::string>{};
    for (const GroupRecordBytes& record : rooms) {
        const DWORD id = ReadLittleEndian(record.data());
        const std::string idText = IdText(id);
        std::vector<BYTE> block(kMembersOffset, 0);
        std::copy(std::begin(kMarker), std::end(kMarker), block.begin());
        std::copy(record.begin(), record.end(), block.begin() + kRecordOffset);
        DWORD count = 0;
        for (const auto& [key, value] : members) {
            if (TrimRightWhiteSpace(value) != idText || key.size() <= idText.size()) continue;
            const std::string member = key.substr(idText.size());
            // The longest text stored has 15 bytes, which leaves room for its closing NUL.
            if (member.size() >= kMemberSize) continue;
            BYTE field[kMemberSize] = {};
            std::memcpy(field, member.data(), member.size());
            block.insert(block.end(), std::begin(field), std::end(field));
            ++count;
        }
        // The count is known only after the loop, and the block may have moved while growing, so
        // its address is taken here.
        WriteLittleEndian(&block[kCountOffset], count);
        if (block.size() > kMaxStoredBlock) continue;  // too many members for one value
        std::vector<BYTE> cipher(
            CBlowfish::GetPaddedLength(static_cast<DWORD>(block.size()), kCipherOptions));
        const DWORD length = CipherOf(id).Encrypt(block.data(), cipher.data(),
                                                  static_cast<DWORD>(block.size()), kCipherOptions);
        store.SetBinary(idText.c_str(), cipher.data(), length, TRUE);
    }
    store.CloseKey();
}
