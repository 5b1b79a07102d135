#pragma once
// The identity of a host and the record of one known user. Addresses and ports are in network order.
#include "platform/win_types.h"

#include <cstdint>

// Every record the engine creates or updates carries this level.
inline constexpr LONG kBuddyLevel = 10;
// Head icons from this index up are custom head pictures appended after the built-in images.
inline constexpr int kFirstCustomHeadIcon = 84;
// The shared head-icon image lists start with this many built-in images.
inline constexpr int kBuiltInHeadIcons = 91;

// The first fields of every BuddyRecord and packet record, so either serves as a destination.
// The chat log copies it as one 108-byte block.
struct HostId {
    char userName[50] = {};
    char hostName[50] = {};
    DWORD address = 0;  // IPv4
    DWORD port = 0;     // in the low 16 bits
};
static_assert(sizeof(HostId) == 108);

// One number for an address and port, as a key of per-host tables.
inline std::uint64_t HostKey(const HostId& host)
{
    return static_cast<std::uint64_t>(host.address) << 16 | (host.port & 0xFFFF);
}

// One user on the network; shared by its holders through the reference count.
struct BuddyRecord : HostId {
    char displayName[50] = {};  // the announced nickname, or the memo name given to the peer
    char peerGroup[50] = {};    // the group name the peer announces
    DWORD optionBits = 0;       // command word of the peer's last entry, low byte cleared
    DWORD lastHeard = 0;        // local seconds since 1970
    LONG level = 0;
    LONG referenceCount = 0;
    BYTE* peerModulus = nullptr;  // least significant byte first, owned by the record
    LONG peerModulusLength = 0;
    DWORD peerExponent = 0;
    DWORD peerCapability = 0;  // 0 until the peer's key answer has arrived
    LONG keySpareWord = 0;
    LONG extensionLevel = 0;  // 0 for a plain IPMSG client
    LONG headIcon = 0;        // from 84 up a custom head picture
    LONG announcedHeadIcon = 0;
    DWORD status = 0;
    char identity[16] = {};  // MAC text or user key
    LONG headPictureLength = 0;
    LONG personalPictureLength = 0;
    BOOL personalTextPresent = FALSE;
    char personalText[1024] = {};
    char localGroup[50] = "我的好友";
    char announcedNickname[50] = {};
    char version[8] = {};
    // The packet number of the last message handed to the peer's chat window, once there was one: a
    // sender whose receipt went missing repeats the message under the same number.
    LONG lastMessageNumber = 0;
    BOOL lastMessageTaken = FALSE;
    // The peer announced itself (an entry, its answer or an absence change); a record that only a
    // message made is a sender, not yet a buddy of the list.
    BOOL announced = FALSE;
};

// A record is allocated with new and shared by counted holders (the host list, chat windows, the
// file-share manager). The last holder to release it frees the peer modulus and the record.
void RetainBuddy(BuddyRecord* record);
// Drops one reference; frees the record when none is left. Returns TRUE when the record was freed.
BOOL ReleaseBuddy(BuddyRecord* record);
// Frees the peer's public-key modulus and clears the capability that it stood for.
void FreePeerModulus(BuddyRecord* record);
// For a record that has left the host list: frees it when nobody holds it, otherwise only frees its
// modulus and leaves the record to the holders.
void DiscardBuddy(BuddyRecord* record);
