// The multi-person window's rules without widgets: where its controls go, how its splitters move,
// which buddies an opening preselects and which image a row shows; and the resends of the pictures a
// one-to-one window sends for it.
#include "chat/chat_dlg_ids.h"
#include "chat/chat_picture_jobs.h"
#include "chat/multi_chat_layout.h"
#include "chat/multi_chat_recipients.h"
#include "common/settings_records.h"
#include "net/picture_chunks.h"
#include "support/recording_msg_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <map>
#include <set>

namespace {

// An id with no placement fails the test through EXPECT_NE, which doesn't stop it. The rectangle
// of -1s is returned so that the end iterator isn't dereferenced and the caller's comparisons fail
// as well.
RECT PlaceOf(const std::vector<ControlPlacement>& places, UINT id)
{
    const auto found =
        std::find_if(places.begin(), places.end(), [id](const ControlPlacement& p) { return p.id == id; });
    EXPECT_NE(found, places.end()) << "control " << id;
    return found != places.end() ? found->rect : RECT{-1, -1, -1, -1};
}

// The record that the cases below vary. Level 4 stands for a peer with picture support; the image
// test passes 0 for a plain IPMSG peer. The texts are copied with strcpy, so callers must keep
// them short enough for the record's fields.
BuddyRecord Buddy(const char* identity, const char* peerGroup = "", LONG level = 4)
{
    BuddyRecord buddy;
    std::strcpy(buddy.identity, identity);
    std::strcpy(buddy.peerGroup, peerGroup);
    buddy.extensionLevel = level;
    return buddy;
}

}  // namespace

TEST(MultiChatLayout, ControlsFollowTheClientSizeThePanelAndTheInputArea)
{
    // 515 x 453 client, panel 168, input area 120: X = 344, Y = 333, the lower third from 302.
    const auto places = MultiChatPlacements(515, 453, 168, 120);
    struct Case {
        UINT id;
        RECT rect;
    };
    // The expected edges can be recomputed from the inputs: 344 is 515 - 168 - 3, 333 is 453 - 120
    // and 302 is two thirds of 453. Both splitters are one pixel thick. The input box starts at
    // 335, two pixels below the splitter's top, and ends at 421, above the button row at 429 to
    // 447.
    for (const Case& c : {
             Case{kMultiRecipientList, {3, 5, 344, 303}},
             Case{kInputSplitterPlace, {3, 333, 344, 334}},
             Case{kSideSplitterPlace, {346, 0, 347, 453}},
             Case{kChatInput, {3, 335, 344, 421}},
             Case{kMultiDoodleMode, {255, 306, 331, 331}},
             Case{kChatClose, {184, 429, 257, 447}},
             Case{kChatSend, {262, 429, 335, 447}},
             Case{kChatSendOptions, {336, 429, 344, 447}},
             Case{kChatSendList, {352, 325, 512, 446}},
             Case{kChatMonitor, {401, 304, 428, 320}},
             Case{kChatSendCancel, {485, 304, 512, 320}},
         }) {
        const RECT r = PlaceOf(places, c.id);
        EXPECT_EQ(r.left, c.rect.left) << c.id;
        EXPECT_EQ(r.top, c.rect.top) << c.id;
        EXPECT_EQ(r.right, c.rect.right) << c.id;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.id;
    }
    // Count line 1 lies one step (trunc((151 - 20) x 0.2) = 26) below line 0, under the middle band.
    EXPECT_EQ(MultiChatLineStep(453), 26);
    const RECT line1 = MultiChatCountLine(515, 453, 168, 1);
    EXPECT_EQ(line1.left, 347);
    EXPECT_EQ(line1.top, 151 + 20 + 26);
    EXPECT_EQ(line1.bottom - line1.top, 20);
}

// A drag point is turned into a new panel width or input height, measured from the right or bottom
// edge of the 515 x 453 client. A refused move must report FALSE and leave both sizes alone.
TEST(MultiChatLayout, SplittersMoveOnlyWithinTheirLimits)
{
    struct Case {
        BOOL horizontal;
        POINT point;
        bool moves;
        int panel, input;
    };
    // For the side splitter the panel becomes 515 - x, so x = 351 gives 164 and is the last point
    // accepted; on the left x must be at least 300. For the input splitter the height becomes 453
    // - y, so y = 392 gives 61; y must be at least 100.
    for (const Case& c : {
             Case{FALSE, {300, 50}, true, 215, 120},   // 300 left, 215 right
             Case{FALSE, {299, 50}, false, 168, 120},  // too little on the left
             Case{FALSE, {352, 50}, false, 168, 120},  // 163 on the right is not more than 163
             Case{FALSE, {351, 50}, true, 164, 120},
             Case{TRUE, {10, 100}, true, 168, 353},
             Case{TRUE, {10, 99}, false, 168, 120},
             Case{TRUE, {10, 393}, false, 168, 120},  // 60 below is not more than 60
             Case{TRUE, {10, 392}, true, 168, 61},
         }) {
        // Fresh sizes for each case, so that an earlier move can't hide a refusal. An accepted
        // move changes one of the two and must leave the other at its starting value.
        int panel = 168, input = 120;
        EXPECT_EQ(MoveMultiChatSplitter(c.horizontal, c.point, 515, 453, &panel, &input) != FALSE, c.moves)
            << c.point.x << "," << c.point.y;
        EXPECT_EQ(panel, c.panel);
        EXPECT_EQ(input, c.input);
    }
}

TEST(MultiChatRecipients, PreselectionByRoomGroupOrIdentityList)
{
    // Buddy 02 is filed in a group of its own and 03 under the default friends group. Buddy 04 is
    // not filed at all, which is what the cases on announced groups depend on.
    const KeyedTexts memos = {{"AABBCCDDEE02", "同事"}, {"AABBCCDDEE03", kMyFriendsGroup}};
    PreselectionContext context;
    context.ownIdentity = "0011223344AA";
    // The context keeps a pointer to the map, so memos has to outlive the IsPreselected calls.
    context.memoGroups = &memos;
    // The membership key is the room number as eight lower-case hex digits followed by the
    // identity: room 0x2a and buddy 01 give 0000002aAABBCCDDEE01.
    context.isRoomMember = [](const std::string& key) { return key == "0000002aAABBCCDDEE01"; };
    struct Case {
        const char* what;
        BuddyRecord buddy;
        RecipientPreselection by;
        bool selected;
    };
    // The preselection's values are room, group, whether the group is the peer's announced one,
    // and the identity list. A non-zero room decides alone. An announced group counts unless the
    // memo map files the buddy in some group other than 我的好友. List entries behave like a search
    // for the identity plus #, so CCDDEE04 is found in AABBCCDDEE04#, and an empty identity has to
    // be refused separately because it would match a bare #.
    const Case cases[] = {
        {"room member", Buddy("AABBCCDDEE01"), {0x2a, "", FALSE, ""}, true},
        {"not of the room", Buddy("AABBCCDDEE02"), {0x2a, "", FALSE, ""}, false},
        {"the room wins over the list", Buddy("AABBCCDDEE02"), {0x2a, "", FALSE, "AABBCCDDEE02#"}, false},
        {"own group of the memo map", Buddy("AABBCCDDEE02"), {0, "同事", FALSE, ""}, true},
        {"not filed in that group", Buddy("AABBCCDDEE04"), {0, "同事", FALSE, ""}, false},
        {"announced group, blanks trimmed", Buddy("AABBCCDDEE04", "研发部  "), {0, "研发部", TRUE, ""}, true},
        {"filed under 我的好友 still counts", Buddy("AABBCCDDEE03", "研发部"), {0, "研发部", TRUE, ""}, true},
        {"filed elsewhere does not", Buddy("AABBCCDDEE02", "研发部"), {0, "研发部", TRUE, ""}, false},
        {"ungrouped peers", Buddy("AABBCCDDEE04", ""), {0, "对方未分组好友", TRUE, ""}, true},
        {"a grouped peer is not ungrouped", Buddy("AABBCCDDEE04", "研发部"), {0, "对方未分组好友", TRUE, ""}, false},
        {"identity list", Buddy("AABBCCDDEE04"), {0, "", FALSE, "AABBCCDDEE01#AABBCCDDEE04#"}, true},
        {"a tail of an entry matches", Buddy("CCDDEE04"), {0, "", FALSE, "AABBCCDDEE04#"}, true},
        {"without the closing #", Buddy("AABBCCDDEE04"), {0, "", FALSE, "AABBCCDDEE04"}, false},
        {"never the user's own record", Buddy("0011223344AA"), {0, "", FALSE, "0011223344AA#"}, false},
        {"never a record without identity", Buddy(""), {0, "", FALSE, "#"}, false},
        {"nothing named", Buddy("AABBCCDDEE04"), {0, "", FALSE, ""}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPreselected(c.buddy, c.by, context), c.selected) << c.what;
}

// SettleRecipientImage both returns the row's image and rewrites the record, so each case checks
// the two icon fields after the call as well.
TEST(MultiChatRecipients, RowImageTakesTheHeadPhotoAndKeepsTheBuiltInImage)
{
    struct Case {
        const char* what;
        LONG level, headIcon, headPhoto;
        int image;
        LONG headAfter, secondAfter;
    };
    // A built-in icon n shows as image n + 1, so 5 gives 6. Icons 84 and -3 are out of range and
    // fall back to icon 0, image 1. A head photo at 92 is shown as it is and stored as icon 91,
    // while the old icon 7 moves to the second field; 88 is not built in, so it isn't kept. Level
    // 0 ignores the photo and gives image 0.
    for (const Case& c : {
             Case{"plain IPMSG peer", 0, 5, 90, 0, 5, -1},
             Case{"built-in image", 4, 5, 0, 6, 5, -1},
             Case{"no such built-in image", 4, 84, 0, 1, 0, -1},
             Case{"negative image", 4, -3, 0, 1, 0, -1},
             Case{"head photo, built-in kept second", 4, 7, 92, 92, 91, 7},
             Case{"head photo over a custom image", 4, 88, 95, 95, 94, -1},
         }) {
        BuddyRecord buddy = Buddy("AABBCCDDEE01", "", c.level);
        buddy.headIcon = c.headIcon;
        // Starting from -1 shows whether the call wrote a second image.
        buddy.announcedHeadIcon = -1;
        EXPECT_EQ(SettleRecipientImage(buddy, c.headPhoto), c.image) << c.what;
        EXPECT_EQ(buddy.headIcon, c.headAfter) << c.what;
        EXPECT_EQ(buddy.announcedHeadIcon, c.secondAfter) << c.what;
    }
}

TEST(ChatPictureJobs, AcknowledgedPicturesGoAndSilentOnesAreResentUntilTheirPassesRunOut)
{
    RecordingMsgManager manager;
    BuddyRecord peer = Buddy("AABBCCDDEE01");
    peer.address = inet_addr("198.18.0.2");
    // Address and port are both held in network byte order.
    peer.port = htons(2425);
    ChatPictureJobs jobs;
    // Builds a job whose data is exactly chunks x 4 bytes, so that chunkCount agrees with
    // chunkSize and the data length.
    auto job = [](DWORD id, int chunks, int maxTries) {
        PictureSendJob made;
        made.pictureId = id;
        made.maxTries = maxTries;
        made.chunkSize = 4;
        made.data.assign(static_cast<std::size_t>(chunks) * 4, 0x5a);
        made.chunkCount = chunks;
        return made;
    };
    jobs.Add(job(0x1001, 2, 2));
    jobs.Add(job(0x1002, 3, 10));
    EXPECT_TRUE(jobs.Has(0x1001));

    // Out-of-range and repeated acknowledgements change nothing; both chunks of 0x1001 end it.
    for (const int chunk : {0, 8001, 1, 1}) jobs.Acknowledge(0x1001, chunk);
    EXPECT_TRUE(jobs.Has(0x1001));
    // Chunks are numbered from 1, so 2 is the last one missing. The repeated 1 above must not have
    // been counted as the second chunk.
    jobs.Acknowledge(0x1001, 2);
    EXPECT_FALSE(jobs.Has(0x1001));

    // The tick resends only what was not acknowledged.
    jobs.Acknowledge(0x1002, 2);
    // The count that follows must cover this tick alone: chunks 1 and 3 of 0x1002, with nothing
    // for the finished 0x1001.
    manager.sent.clear();
    EXPECT_TRUE(jobs.ResendTick(manager, peer));
    EXPECT_EQ(manager.sent.size(), 2u);

    // A picture that is never acknowledged goes after its last pass; then the timer may stop.
    jobs.Add(job(0x1003, 1, 1));
    EXPECT_TRUE(jobs.ResendTick(manager, peer));  // its one resend pass
    EXPECT_TRUE(jobs.Has(0x1003));
    EXPECT_TRUE(jobs.ResendTick(manager, peer));  // passes used up: sent once more, then gone
    EXPECT_FALSE(jobs.Has(0x1003));
    // 0x1002 has seen three ticks of its ten tries, so it is still held. Chunk 2 was acknowledged
    // earlier; 1 and 3 complete it and empty the list, which makes the next tick return FALSE.
    jobs.Acknowledge(0x1002, 1);
    jobs.Acknowledge(0x1002, 3);
    EXPECT_EQ(jobs.Count(), 0u);
    EXPECT_FALSE(jobs.ResendTick(manager, peer));
}
