/*
 * Decides what a recipient's row shows and whether its buddy is chosen when the list is filled.
 * AddUser takes the texts and the settled image for a new row; FillUserList then asks
 * IsPreselected row by row. Nothing is kept here between calls, but settling the image writes the
 * head icon back into the buddy record.
 */
#include "chat/multi_chat_recipients.h"

#include "common/buddy_groups.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"

#include <arpa/inet.h>
#include <cstdio>

namespace {

constexpr const char* kUngroupedPeers = "对方未分组好友";

std::string TrimRight(std::string_view text)
{
    const auto end = text.find_last_not_of(" \t\r\n");
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

}  // namespace

std::vector<std::string> RecipientRowTexts(const BuddyRecord& buddy)
{
    return {std::string(FixedFieldText(buddy.displayName)), std::string(FixedFieldText(buddy.hostName)),
            std::string(FixedFieldText(buddy.userName)),    std::string(FixedFieldText(buddy.peerGroup)),
            std::string(FixedFieldText(buddy.localGroup)),  FormatIpAddress(ntohl(buddy.address))};
}

// Image numbers are one above head icons, and 0 is left for buddies with extensionLevel 0. Photo
// image 12 stores icon 11 and returns 12; without a photo, a custom or non-positive icon becomes 0
// and 1 is returned.
int SettleRecipientImage(BuddyRecord& buddy, int headPhotoImage)
{
    if (buddy.extensionLevel == 0) return 0;
    if (headPhotoImage != 0) {
        // Saved only while the icon is below the custom range, so a custom icon never replaces the
        // announced one.
        if (buddy.headIcon < kFirstCustomHeadIcon) buddy.announcedHeadIcon = buddy.headIcon;
        buddy.headIcon = headPhotoImage - 1;
    } else if (buddy.headIcon <= 0 || buddy.headIcon >= kFirstCustomHeadIcon) {
        buddy.headIcon = 0;
    }
    return buddy.headIcon + 1;
}

std::vector<int> RecipientColumnWidths(const CSettings& settings)
{
    return {settings.SENDNICKNAME_STR,  settings.SENDHOSTNAME_STR, settings.SENDUSERNAME_STR,
            settings.SENDGROUPNAME_STR, settings.SENDTYPENAME_STR, settings.SENDIPADDR_STR};
}

// Only one criterion decides, in this order: the room id, the group name, the identity list.
bool IsPreselected(const BuddyRecord& buddy, const RecipientPreselection& by, const PreselectionContext& context)
{
    const std::string identity(FixedFieldText(buddy.identity));
    if (identity.empty() || identity == context.ownIdentity) return false;
    if (by.groupId != 0) {
        char key[80];
        // Room id 26 gives "0000001a" followed by the identity.
        std::snprintf(key, sizeof key, "%08x%s", static_cast<unsigned>(by.groupId), identity.c_str());
        return context.isRoomMember && context.isRoomMember(key);
    }
    const KeyedTexts noMemos;
    const KeyedTexts& memos = context.memoGroups != nullptr ? *context.memoGroups : noMemos;
    // A host that announces a filed buddy's identity from elsewhere is not in the buddy's group.
    const bool held = !context.memoHolds || context.memoHolds(buddy);
    const auto memo = held ? memos.find(identity) : memos.end();
    if (!by.groupName.empty() && by.peerGroup) {
        // A buddy the user has filed under a group other than kMyFriendsGroup does not count in
        // the peer's own group.
        if (memo != memos.end() && memo->second != kMyFriendsGroup) return false;
        const std::string wanted = by.groupName == kUngroupedPeers ? std::string() : TrimRight(by.groupName);
        return TrimRight(FixedFieldText(buddy.peerGroup)) == wanted;
    }
    if (!by.groupName.empty()) return memo != memos.end() && memo->second == by.groupName;
    return !by.idList.empty() && by.idList.find(identity + "#") != std::string::npos;
}
