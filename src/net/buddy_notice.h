#pragma once
// What notices about a buddy and the plug-ins' message events show of the buddy record.
#include "net/buddy_record.h"
#include "net/engine_port.h"

#include <string>

// The head-icon image of a notice about the buddy: 0 for a plain IPMSG client, else its head icon + 1,
// else its announced head icon + 1 while below count, the number of images, else 1.
int BuddyNoticeIcon(const BuddyRecord& buddy, int count);

// The notice's link: "#MAC:" and the identity text, or "#IP:" and the address (network order, signed
// decimal) while the identity is unknown.
std::string BuddyNoticeLink(const BuddyRecord& buddy);
inline constexpr const char* kBuddyLinkByAddress = "#IP:";
inline constexpr const char* kBuddyLinkByIdentity = "#MAC:";
// The link is one of a notice about a host (any other kind keeps its extra text to itself).
bool IsBuddyNoticeLink(const std::string& link);
// Where the notice's host spoke from, kept beside the link: its click opens what is held for that host
// (a chat, an unread message) even after it left, and never another host announcing the same identity.
std::string BuddyNoticePlace(const HostId& host);
// The place a notice keeps; address 0 for none.
HostId ReadBuddyNoticePlace(const std::string& place);
// The host is the one a notice's place and link name: the same address and port, and the link's
// identity unless it named none.
bool IsNoticedHost(const HostId& place, const std::string& identity, const BuddyRecord& host);

// The lines of a notice that say where the buddy is: "对方IP:%s\r\n对方组名:%s(%s)" with its address and
// its local and announced groups.
std::string BuddyNoticeAddressLines(const BuddyRecord& buddy);

// What the notice popup shows of a peer's shake: the title "闪 屏 振 动", "name(host)给您发了一个闪屏振动."
// and where the peer is, for lifetime seconds (InfoDelayTime[kShakeNoticeLifetimeIndex]).
inline constexpr int kShakeNoticeLifetimeIndex = 4;
NoticeRequest ShakeNotice(const BuddyRecord& buddy, int headIconCount, int lifetime);

// The notice of a received message: "发送人:name(host)\r\n发送内容:text\r\n", the text cut before the
// font tag of an extended sender and marked when it went to several recipients.
std::string MessageNoticeText(const BuddyRecord& buddy, const std::string& text, BOOL multiRecipient);

// What the plug-ins' message event leaves in its result cell; any other value lets the message on.
enum PluginResult : long {
    kPluginDrop = -1,
    kPluginLogOnly = -2,
    kPluginNoticeOnly = -3,
    kPluginLogAndNotice = -4
};

// The local time of day as "HH:MM:SS", as message headers and notices show it.
std::string CurrentTimeOfDay();

// The group name that plug-ins see: the local group, or the peer's own when the local one is empty or
// the default group.
std::string PluginGroupName(const BuddyRecord& buddy);
// What the plug-ins judge of a text received from buddy.
PluginReceivedText PluginReceivedTextOf(const BuddyRecord& buddy, std::string text, std::string fontTag);

// The group name that the chat log keeps for the buddy: its local group without trailing blanks, or
// the peer's own instead of the default group.
std::string LogGroupName(const BuddyRecord& buddy);
