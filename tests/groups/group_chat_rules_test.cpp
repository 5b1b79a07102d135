// The group chat window's rules without widgets: where its controls and strips go, how its splitters
// move, the texts of its rows, headers and notices, the repeat filter shared by all group windows and
// the framing of a text into the send buffer.
#include "chat/chat_dlg_ids.h"
#include "common/blowfish.h"
#include "groups/group_chat_layout.h"
#include "groups/group_chat_texts.h"
#include "groups/group_wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace {

// Looks up the first placement with the id. The function returns a value, so it cannot use a fatal
// ASSERT; a missing control is recorded as a failure and gets a rectangle of -1s. That record
// matters where a test expects two rectangles to differ, since the -1s alone would satisfy such a
// check.
RECT PlaceOf(const std::vector<ControlPlacement>& places, UINT id)
{
    const auto found =
        std::find_if(places.begin(), places.end(), [id](const ControlPlacement& p) { return p.id == id; });
    EXPECT_NE(found, places.end()) << "control " << id;
    return found != places.end() ? found->rect : RECT{-1, -1, -1, -1};
}

// Exact on all four edges, with no tolerance, so a rounding change of one pixel fails the layout
// tests.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(GroupChatLayout, ControlsFollowTheClientSizeTheColumnAndTheInputArea)
{
    // 600 x 500 client, column 168, input 120: C = 432, Y = 380, H - 35 = 465 (a quarter 116.25).
    const auto places = GroupChatPlacements(600, 500, 168, 120);
    struct Case {
        UINT id;
        RECT rect;
    };
    // The expected numbers trace back to C, Y and the client size: the message view ends at C - 3
    // = 429 and Y - 30 = 350, the input box runs from Y + 3 = 383 to H - 32 = 468, and the member
    // tree ends at W - 3 = 597.
    for (const Case& c : {
             Case{kChatMessageView, {3, 58, 429, 350}},
             Case{kInputSplitterPlace, {3, 380, 429, 381}},
             Case{kSideSplitterPlace, {430, 35, 431, 500}},
             Case{kChatInput, {3, 383, 429, 468}},
             Case{kChatLogButton, {3, 476, 63, 494}},
             Case{kChatAllLogs, {65, 476, 125, 494}},
             Case{kGroupPlugin, {127, 476, 157, 494}},
             Case{kChatClose, {269, 476, 342, 494}},
             Case{kChatSend, {347, 476, 420, 494}},
             Case{kChatSendOptions, {421, 476, 429, 494}},
             Case{kGroupModifyData, {4, 3, 90, 35}},
             Case{kGroupManageMembers, {91, 3, 177, 35}},
             Case{kChatFont, {7, 353, 57, 378}},
             Case{kChatCaptureOptions, {164, 357, 173, 376}},
             Case{kChatSendPicture, {174, 353, 254, 378}},
             Case{kChatDoodleMode, {254, 353, 330, 378}},
             Case{kGroupMemberTree, {437, 174, 597, 492}},
             Case{kGroupRefreshMembers, {544, 154, 596, 170}},
         })
        EXPECT_TRUE(SameRect(PlaceOf(places, c.id), c.rect)) << "control " << c.id;
}

TEST(GroupChatLayout, ANarrowColumnLosesTheRefreshButton)
{
    // The button stays in the list with an empty rectangle, so a lookup still finds it. In a 600
    // wide client its left edge is 544 at column 168; a column of 56 begins exactly there, while
    // one of 55 begins at 545 and would cut into the button.
    EXPECT_TRUE(SameRect(PlaceOf(GroupChatPlacements(600, 500, 55, 120), kGroupRefreshMembers), RECT{0, 0, 0, 0}));
    EXPECT_FALSE(SameRect(PlaceOf(GroupChatPlacements(600, 500, 56, 120), kGroupRefreshMembers), RECT{0, 0, 0, 0}));
}

TEST(GroupChatLayout, StripsAndTheCountAreaFollowTheQuarterOfTheColumn)
{
    const GroupChatStrips strips = GroupChatStripsFor(600, 500, 168);
    EXPECT_TRUE(SameRect(strips.title, RECT{3, 38, 432, 55}));
    EXPECT_TRUE(SameRect(strips.columnHeader, RECT{435, 35, 600, 55}));
    // The quarter puts this header at 35 + 116.25, truncated to 151.
    EXPECT_TRUE(SameRect(strips.memberHeader, RECT{435, 151, 600, 171}));
    EXPECT_TRUE(SameRect(strips.memberCount, RECT{440, 151, 520, 171}));
    // trunc((116.25 - 20) x 0.2) = 19: the notice reaches 73 + 76.
    EXPECT_TRUE(SameRect(strips.notice, RECT{435, 57, 600, 149}));
    // This area is much larger than the strip holding the count: it begins at the column edge C =
    // 432 and encloses the whole of 440 to 520 by 151 to 171.
    EXPECT_TRUE(SameRect(GroupMemberCountArea(600, 500, 168), RECT{432, 35, 600, 186}));
}

TEST(GroupChatLayout, SplittersKeepEveryPaneLargeEnough)
{
    // A vertical bar sets the column to W - x and a horizontal one the input area to H - y; the
    // other coordinate plays no part. The rows sit in pairs around each limit: x = 549 gives 51
    // and is taken, x = 550 would give 50 and is refused. A refused move is not clamped to the
    // limit but leaves both sizes as they were.
    struct Case {
        BOOL horizontal;
        POINT point;
        BOOL moved;
        int column;
        int input;
    };
    // Client 600 x 500, starting from column 168 and input 120.
    for (const Case& c : {
             Case{FALSE, {299, 200}, FALSE, 168, 120},
             Case{FALSE, {300, 200}, TRUE, 300, 120},
             Case{FALSE, {549, 200}, TRUE, 51, 120},
             Case{FALSE, {550, 200}, FALSE, 168, 120},
             Case{TRUE, {100, 99}, FALSE, 168, 120},
             Case{TRUE, {100, 100}, TRUE, 168, 400},
             Case{TRUE, {100, 439}, TRUE, 168, 61},
             Case{TRUE, {100, 440}, FALSE, 168, 120},
         }) {
        // Both sizes are written through pointers, so each row starts from fresh values; otherwise
        // an accepted move would become the next row's starting point.
        int column = 168;
        int input = 120;
        EXPECT_EQ(MoveGroupChatSplitter(c.horizontal, c.point, 600, 500, &column, &input), c.moved)
            << c.point.x << "," << c.point.y;
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(input, c.input);
    }
}

TEST(GroupChatLayout, StartPositionIsLeftAndBelowTheCentre)
{
    // Centred, the window would be at (1280 - 600) / 2 = 340 and (860 - 500) / 2 = 180; the
    // offsets then take 60 off x and add 10 to y.
    const POINT at = GroupChatStartPosition(RECT{0, 0, 1280, 860}, 600, 500, 60, 10);
    EXPECT_EQ(at.x, 280);
    EXPECT_EQ(at.y, 190);
}

TEST(GroupChatTexts, MemberRowsAndTheirImages)
{
    BuddyRecord buddy;
    std::strcpy(buddy.displayName, "小王");
    std::strcpy(buddy.identity, "00163E2A5B01");
    std::strcpy(buddy.hostName, "pc7");
    // Held in network byte order; 0xC6120007 reads byte by byte as 198, 18, 0 and 7.
    buddy.address = htonl(0xC6120007);
    EXPECT_EQ(GroupMemberLabel(buddy), "小王(pc7) 198.18.0.7");  // no hardware id

    struct Case {
        LONG head;
        LONG announced;
        int image;
    };
    // 86 images: head icons 0 to 84 have an image.
    for (const Case& c : {Case{3, 9, 4}, Case{84, 9, 85}, Case{85, 9, 10}, Case{-1, 85, 1}, Case{0x7FFFFFFF, -5, 1}}) {
        buddy.headIcon = c.head;
        buddy.announcedHeadIcon = c.announced;
        EXPECT_EQ(GroupMemberImage(buddy, 86), c.image) << c.head << "/" << c.announced;
    }
}

TEST(GroupChatTexts, HeadersCountsNoticesAndLogLines)
{
    EXPECT_EQ(GroupHeaderLine("我", "00163E2A5B01", "12:01:02"), "我 12:01:02");
    EXPECT_EQ(GroupHeaderLine("", "00163E2A5B01", "12:01:02"), "(00163E2A5B01) 12:01:02");  // no name known
    EXPECT_EQ(GroupMemberCountText(true, 2, 5), "成员列表(2/5)");
    // Without the flag both numbers are dropped, whatever they are.
    EXPECT_EQ(GroupMemberCountText(false, 2, 5), "成员列表");
    EXPECT_EQ(GroupQuietNoticeTitle("研发"), "群消息 - 研发");
    EXPECT_EQ(GroupQuietNoticeText("小王", "12:01:02", "你好"), "小王 12:01:02\r\n你好");
    EXPECT_EQ(GroupBlockedNoticeText("小王", "pc7", "hello", 0x23), "发送人:小王(pc7)\r\n发送内容:hello\r\n");
    // 0x823 differs from 0x23 only by the bit 0x800, which alone adds the wording for a text sent
    // to several people, here and in the log header below.
    EXPECT_EQ(GroupBlockedNoticeText("小王", "pc7", "hello", 0x823),
              "发送人:小王(pc7)\r\n发送内容(多人发送):hello\r\n");
    EXPECT_EQ(GroupBlockedLogHeader("小王", "pc7", "198.18.0.7", "12:01:02", 0x23), "小王(pc7)198.18.0.7 12:01:02");
    EXPECT_EQ(GroupBlockedLogHeader("小王", "pc7", "198.18.0.7", "12:01:02", 0x823),
              "小王(pc7)198.18.0.7 12:01:02 (多人发送)");
}

TEST(GroupChatTexts, OnlyTheLastShownPairIsARepeat)
{
    // The last pair is state shared across the process, so it is cleared before the first check
    // and again at the end to keep tests independent of their order.
    ForgetLastGroupMessage();
    // A, then A again in the same second, then B, then A: only the second is a repeat.
    EXPECT_FALSE(IsRepeatOfLastGroupMessage("A 12:00:00", "hi"));
    EXPECT_TRUE(IsRepeatOfLastGroupMessage("A 12:00:00", "hi"));
    EXPECT_FALSE(IsRepeatOfLastGroupMessage("B 12:00:00", "hi"));
    EXPECT_FALSE(IsRepeatOfLastGroupMessage("A 12:00:00", "hi"));
    // The same text a second later is shown again.
    EXPECT_FALSE(IsRepeatOfLastGroupMessage("A 12:00:01", "hi"));
    ForgetLastGroupMessage();
}

TEST(GroupChatTexts, FramedTextsFitTheSendBufferWithTheirCipherFill)
{
    // The room id is padded to eight lowercase hex digits, which gives the frame a fixed length of
    // 20 bytes before the text.
    EXPECT_EQ(FrameGroupText(0xabcd, "hi"), "QUNMSGMARK#0000abcd#hi");
    const auto fill = [](const std::string& framed) {
        // The extra byte is the terminating NUL, which is enciphered too. PKCS5 padding then fills
        // up to the next multiple of 8, and adds a full block when the length already is one.
        return CBlowfish::GetPaddedLength(static_cast<DWORD>(framed.size() + 1),
                                          CBlowfish::kOptionCbc | CBlowfish::kOptionPkcs5Padding);
    };
    // Long texts are cut at their end, never inside a double-byte character.
    for (const std::string& text : {std::string(20000, 'a'), std::string(10001, 'a') + std::string(10000, '\xd6'),
                                    std::string(1, 'a') + std::string(20000, '\xd6')}) {
        const std::string framed = FrameGroupText(1, text);
        EXPECT_LE(fill(framed), kGroupTextRoom);
        // The padded length moves in steps of 8, and a character kept whole can cost one more
        // byte, so some room may stay unused, but less than two blocks.
        EXPECT_GT(fill(framed) + 16, kGroupTextRoom);  // no more was cut than needed
        const std::string kept = framed.substr(std::string("QUNMSGMARK#00000001#").size());
        // The text is shortened only at its end; what remains must be an unchanged prefix.
        EXPECT_EQ(kept, text.substr(0, kept.size()));
        std::size_t doubles = 0;
        for (char c : kept) doubles += c == '\xd6' ? 1 : 0;
        // An odd count would mean that the cut left the first half of a character behind.
        EXPECT_EQ(doubles % 2, 0u);
    }
}
