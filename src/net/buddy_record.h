#pragma once
// The identity of a host and the record of one known user. Addresses and ports are in network order.
#include "platform/win_types.h"

// The first fields of every BuddyRecord and packet record, so either serves as a destination.
// The chat log copies it as one 108-byte block.
struct HostId {
    char userName[50] = {};
    char hostName[50] = {};
    DWORD address = 0;  // IPv4
    DWORD port = 0;     // in the low 16 bits
};
static_assert(sizeof(HostId) == 108);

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
};
