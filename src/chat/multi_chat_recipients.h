#pragma once
// The rules of the multi-person window's recipient list that are not about widgets: a row's texts and
// image, the column widths, and which buddies an opening preselects.
#include "common/keyed_texts.h"
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <functional>
#include <string>
#include <vector>

class CSettings;

// The six field texts of a buddy's row: display name, host, login name, announced group, local
// group, dotted address.
std::vector<std::string> RecipientRowTexts(const BuddyRecord& buddy);

// The row image: 0 for a plain IPMSG peer, else the head image + 1. headPhotoImage is the image number
// of the peer's head photo (0 when it has none); with one the record's head image becomes that photo
// and a built-in head image is kept as the second one; without, a head image that no built-in picture
// shows becomes 0.
int SettleRecipientImage(BuddyRecord& buddy, int headPhotoImage);

// The widths of the six fields from the settings.
std::vector<int> RecipientColumnWidths(const CSettings& settings);

// What an opening preselects, besides the buddy panel's own selection.
struct RecipientPreselection {
    DWORD groupId = 0;      // a group room: its members
    std::string groupName;  // a buddy group: an automatic one (peerGroup) or one of the user's own
    BOOL peerGroup = FALSE;
    std::string idList;     // identity texts, each followed by "#"
};

// What the preselection reads of the program.
struct PreselectionContext {
    std::string ownIdentity;
    const KeyedTexts* memoGroups = nullptr;  // identity -> the user's group
    // Whether the memo entries of the buddy's identity hold for it (at its address); unset: they do.
    std::function<bool(const BuddyRecord& buddy)> memoHolds;
    // TRUE when the key "%08x%s" of a room id and an identity is in the room membership map.
    std::function<bool(const std::string& key)> isRoomMember;
};

// Whether the buddy's row is selected by the room, the group or the identity list, in that order of
// precedence; never the user's own record or one without an identity text.
bool IsPreselected(const BuddyRecord& buddy, const RecipientPreselection& by, const PreselectionContext& context);
