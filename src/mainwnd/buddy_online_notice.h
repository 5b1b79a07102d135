#pragma once
// The notice shown when another user comes online: whether it is due, and its text and link.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <string>

class CSettings;

inline constexpr char kOnlineNoticeTitle[] = " 上 线 通 知 ";

// What besides the settings decides a notice: the caller's wish, the user's own address (never
// announced) and the two flags that are 0 while views are refilled or the engine wants quiet.
struct OnlineNoticeContext {
    BOOL announce = FALSE;
    DWORD ownAddress = 0;  // network order
    int viewFilled = 0;
    int presenceNotice = 0;
};

// NoTice, unless the buddy's group carries its own online-notice setting; never for a peer whose
// status asks not to be announced (bit 0).
BOOL OnlineNoticeWanted(const CSettings& settings, const BuddyRecord& buddy,
                        const OnlineNoticeContext& context);
std::string FormatOnlineNoticeText(const BuddyRecord& buddy);
