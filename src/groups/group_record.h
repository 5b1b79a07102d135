#pragma once
// The record of one group room as every member's machine keeps it, travels on the wire (the
// extension of the invitation and of the record command) and is stored, so its layout is a format:
// 616 bytes, texts GBK and NUL-terminated inside their width, integers little-endian.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <cstddef>
#include <string>

struct GroupRecord {
    DWORD id = 0;                // never 0 for a real group; shown "%u", written "%08x"
    char name[50] = {};
    char introduction[64] = {};
    char notice[256] = {};       // the bulletin
    char owner[68] = {};         // nickname + "(" + the creator's member key + ")"
    char lastModifier[68] = {};  // the owner text at creation, then the editor's member key
    char ownerPassword[16] = {};
    char adminPassword[16] = {};
    BYTE reserved1[2] = {};
    double created = 0.0;   // OLE automation date, local time
    double modified = 0.0;  // decides which of two copies wins
    int memberCount = 0;    // the memberships this machine holds for the group
    // Local fields: they travel with the record but are never taken from a peer's copy.
    int unreadCount = 0;
    int messageMode = 0;    // GroupMessageMode
    char keeperKey[16] = {};  // the member key of the machine that keeps this copy
    DWORD reserved2[3] = {};
    char reserved3[16] = {};
};

static_assert(sizeof(GroupRecord) == 616);
static_assert(offsetof(GroupRecord, name) == 4);
static_assert(offsetof(GroupRecord, introduction) == 54);
static_assert(offsetof(GroupRecord, notice) == 118);
static_assert(offsetof(GroupRecord, owner) == 374);
static_assert(offsetof(GroupRecord, lastModifier) == 442);
static_assert(offsetof(GroupRecord, ownerPassword) == 510);
static_assert(offsetof(GroupRecord, adminPassword) == 526);
static_assert(offsetof(GroupRecord, created) == 544);
static_assert(offsetof(GroupRecord, modified) == 552);
static_assert(offsetof(GroupRecord, memberCount) == 560);
static_assert(offsetof(GroupRecord, unreadCount) == 564);
static_assert(offsetof(GroupRecord, messageMode) == 568);
static_assert(offsetof(GroupRecord, keeperKey) == 572);
static_assert(offsetof(GroupRecord, reserved2) == 588);
static_assert(offsetof(GroupRecord, reserved3) == 600);

// What happens to an incoming message of a group (the record's message mode).
enum class GroupMessageMode : int {
    kShowAndNotify = 0,  // "接收并提示消息"
    kPopUp = 1,          // "自动弹出消息"
    kCountOnly = 2,      // "消息来时只显示消息数目"
    kNoticeContent = 3,  // "消息框提示信息内容"
    kBlockAll = 4,       // "阻止一切该群的消息"
};

// A member as an open group window lists it: the 108-byte head of the member's buddy record.
using GroupMember = HostId;

// The member key of a machine whose only address is the loopback: it keeps every record it finds.
inline constexpr char kLoopbackMemberKey[] = "127000000001";

// A text field read as the record holds it: up to its NUL, never past its width.
template <std::size_t N>
std::string RecordText(const char (&field)[N])
{
    std::size_t length = 0;
    while (length < N && field[length] != '\0')
        ++length;
    return std::string(field, length);
}

// "%08x" of a group id: how ids are written in bodies, keys and links.
std::string GroupIdText(DWORD id);
// The membership map's key of a member of a group: "%08x" of the id, then the member key.
std::string MembershipKey(DWORD id, const std::string& memberKey);
// The title of a group's window: "%s - 群(%u)".
std::string GroupWindowTitle(const GroupRecord& record);
