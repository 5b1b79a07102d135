#pragma once
// The rules of the page "网络设置" that need no window: the ranges it accepts, how it stores buffer and
// picture values, and its checks of the bound address and MAC text.
#include "platform/win_types.h"

#include <string>

inline constexpr int kLowestBufferSize = 8;
inline constexpr int kHighestBufferSize = 65536;
inline constexpr int kLowestChunkEntry = 128;
inline constexpr int kHighestChunkEntry = 65536;
inline constexpr int kHighestTryCount = 15;
// The ports that start-up accepts, so that a stored port is never replaced at the next start.
inline constexpr int kLowestPort = 10;
inline constexpr int kHighestPort = 49150;
inline constexpr DWORD kLowestMulticastAddress = 0xE0000100;   // 224.0.1.0
inline constexpr DWORD kHighestMulticastAddress = 0xEEFFFFFF;  // 238.255.255.255
inline constexpr DWORD kDefaultMulticastAddress = 0xE2510908;  // 226.81.9.8

// A buffer size raised to the next multiple of 8 (900 is stored as 904).
int StoredBufferSize(int size);
// A picture chunk below 218 or above 65536 bytes is stored as 512.
int StoredChunkSize(int size);
// A try count outside 0 to 15 is stored as 10.
int StoredTryCount(int tries);
bool IsMulticastAddress(DWORD address);
// The page's line under the port: only users on one port see each other.
inline constexpr char kSamePortLine[] =
    "只有使用同一端口的用户才能互相看到：端口不同的用户不会出现在列表中。";
// Said when OK changes the port: it takes effect at the next start, and the others must follow.
std::string PortChangeNotice(int port);
// The page's refusal of the bound-address choice and MAC text, or null when they pass. The MAC text
// is trimmed by the caller; it is checked only when a MAC address is asked for.
const char* NetworkChoiceError(bool fixedAddress, bool fixedMac, const std::string& trimmedMac);
