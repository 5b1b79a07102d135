/*
 * Checks the arithmetic that places the chat window and its controls, with plain numbers and no
 * real window. A fitted panel width goes into the side panel frame, and the frame together with an
 * arrangement gives a list of control ids and rectangles. The main column is worked out on its own
 * from the client size, the panel width and the input height. The tests look controls up by id,
 * and a control that has no room stays in the list with an all-zero rectangle.
 */
#include "chat/chat_dlg_ids.h"
#include "chat/chat_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A missing control fails the test here but does not stop it. The -1 rectangle keeps it from
// passing as a control without room, which has all zeros.
RECT PlaceOf(const std::vector<ControlPlacement>& places, UINT id)
{
    const auto found =
        std::find_if(places.begin(), places.end(), [id](const ControlPlacement& p) { return p.id == id; });
    EXPECT_NE(found, places.end()) << "control " << id;
    return found != places.end() ? found->rect : RECT{-1, -1, -1, -1};
}

// Compares all four sides with zero, not the width or height, since this exact rectangle marks a
// control that got no room.
bool IsEmpty(const RECT& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace

TEST(ChatLayout, SidePanelGivesWayToTheMainArea)
{
    struct Case {
        int clientWidth, panelWidth, expected;
    };
    // The main area keeps 315 pixels and the panel takes what is left, up to its own width: 483 -
    // 315 = 168, 400 - 315 = 85, 340 - 315 = 25. Once nothing is left, from 315 down, the panel
    // gets 80, and a client width of 0 leaves the wish untouched.
    for (const Case& c : {Case{700, 168, 168}, Case{483, 168, 168}, Case{400, 168, 85}, Case{340, 168, 25},
                          Case{315, 168, 80}, Case{200, 168, 80}, Case{0, 168, 168}}) {
        EXPECT_EQ(FitSidePanelWidth(c.clientWidth, c.panelWidth), c.expected) << "width " << c.clientWidth;
    }
}

TEST(ChatLayout, MainColumnFollowsTheSplitterAndThePanel)
{
    // 600 x 450 client, panel 168, input area 120: M = 432, D = 330.
    const auto places = MainColumnPlacements(600, 450, 168, 120);
    const RECT view = PlaceOf(places, kChatMessageView);
    EXPECT_EQ(view.left, 3);
    EXPECT_EQ(view.top, 57);
    EXPECT_EQ(view.right, 3 + 426);
    // This 87 is the view's top of 57 plus the 30 pixels of the tool row, so the view ends at 300.
    // It is not the input's height below, which happens to be 87 too.
    EXPECT_EQ(view.bottom, 57 + 330 - 87);
    const RECT input = PlaceOf(places, kChatInput);
    EXPECT_EQ(input.top, 331);
    // The input area's 120 pixels less 33: the input ends at 418, above the button row at 426.
    EXPECT_EQ(input.bottom - input.top, 87);
    // The tool row lies in the 30 pixels between the view and the splitter.
    EXPECT_EQ(PlaceOf(places, kChatFont).top, 303);
    EXPECT_GE(PlaceOf(places, kChatFont).top, view.bottom);
    EXPECT_EQ(PlaceOf(places, kInputSplitterPlace).top, 330);
    EXPECT_EQ(PlaceOf(places, kSideSplitterPlace).left, 430);
    // The button row keeps Send at the right edge of the main area.
    EXPECT_EQ(PlaceOf(places, kChatSend).left, 432 - 65);
    EXPECT_EQ(PlaceOf(places, kChatClose).left, 432 - 123);
    EXPECT_EQ(PlaceOf(places, kChatSend).top, 450 - 24);
}

TEST(ChatLayout, SidePanelArrangementFollowsTheFiles)
{
    // While the first flag is off the second makes no difference; it only chooses between the two
    // arrangements with files.
    EXPECT_EQ(ChooseSidePanelLayout(FALSE, FALSE), SidePanelLayout::kInfoAndSend);
    EXPECT_EQ(ChooseSidePanelLayout(FALSE, TRUE), SidePanelLayout::kInfoAndSend);
    EXPECT_EQ(ChooseSidePanelLayout(TRUE, FALSE), SidePanelLayout::kFilesAndInfo);
    EXPECT_EQ(ChooseSidePanelLayout(TRUE, TRUE), SidePanelLayout::kFilesOnly);
}

TEST(ChatLayout, SideLinkRowTakesTwentyPixelsOnlyWithoutFiles)
{
    EXPECT_EQ(MakeSidePanelFrame(600, 450, 168, FALSE, TRUE).bottom, 430);
    EXPECT_EQ(MakeSidePanelFrame(600, 450, 168, TRUE, TRUE).bottom, 450);
    EXPECT_EQ(MakeSidePanelFrame(600, 450, 168, FALSE, FALSE).bottom, 450);
    const SidePanelFrame frame = MakeSidePanelFrame(600, 450, 168, FALSE, TRUE);
    const RECT link = SideLinkPlace(frame);
    EXPECT_EQ(link.left, 432 + 3);
    // One pixel below the frame's shortened bottom of 430, so the link and the panel's controls do
    // not overlap.
    EXPECT_EQ(link.top, 431);
    EXPECT_EQ(link.right - link.left, 161);
}

TEST(ChatLayout, WithoutFilesTheSendSectionFillsTheLowerThird)
{
    const SidePanelFrame frame = MakeSidePanelFrame(600, 450, 168, FALSE, FALSE);  // H = 415
    const auto places = SidePanelPlacements(SidePanelLayout::kInfoAndSend, frame);
    EXPECT_EQ(places.size(), 5u);
    const RECT list = PlaceOf(places, kChatSendList);
    EXPECT_EQ(list.left, 437);
    // The fraction is dropped after the sum: 276.67 + 58 gives 334, and the height 138.33 - 31
    // gives 107.
    EXPECT_EQ(list.top, static_cast<int>(2 * 415.0 / 3 + 58));
    EXPECT_EQ(list.bottom - list.top, static_cast<int>(415.0 / 3 - 31));
    EXPECT_EQ(PlaceOf(places, kChatMonitor).left, 600 - 114);
}

TEST(ChatLayout, ButtonsLeftOfANarrowPanelGetNoRoom)
{
    // A 400-pixel client makes the panel 85 wide: the two wide receive buttons no longer fit.
    const int panel = FitSidePanelWidth(400, 168);
    const SidePanelFrame frame = MakeSidePanelFrame(400, 450, panel, TRUE, FALSE);
    const auto places = SidePanelPlacements(SidePanelLayout::kFilesAndInfo, frame);
    // Buttons are placed from the client's right edge. The monitor button would start at 400 - 114
    // = 286, left of the panel's edge at 315, so it is emptied instead of covering the main area.
    EXPECT_TRUE(IsEmpty(PlaceOf(places, kChatReceiveAll)));
    EXPECT_TRUE(IsEmpty(PlaceOf(places, kChatRejectAll)));
    EXPECT_TRUE(IsEmpty(PlaceOf(places, kChatMonitor)));
    for (UINT id : {kChatStopTransfer, kChatReceive, kChatRecvCancel, kChatAddFile, kChatSendCancel})
        EXPECT_FALSE(IsEmpty(PlaceOf(places, id))) << id;
    // Lists are always placed, however narrow.
    EXPECT_EQ(PlaceOf(places, kChatRecvList).left, 400 - 85 + 4);

    // With a 100-pixel panel the same three buttons lie left of it.
    const SidePanelFrame wider = MakeSidePanelFrame(500, 450, 100, TRUE, FALSE);
    const auto placesB = SidePanelPlacements(SidePanelLayout::kFilesOnly, wider);
    EXPECT_TRUE(IsEmpty(PlaceOf(placesB, kChatReceiveAll)));
    EXPECT_TRUE(IsEmpty(PlaceOf(placesB, kChatRejectAll)));
    EXPECT_TRUE(IsEmpty(PlaceOf(placesB, kChatMonitor)));
    // This one starts at 414, just inside the panel's edge at 400, so it keeps its place.
    EXPECT_EQ(PlaceOf(placesB, kChatAddFolder).left, 500 - 86);
}

TEST(ChatLayout, FileSectionsShareTheHeight)
{
    const SidePanelFrame frame = MakeSidePanelFrame(600, 435, 168, TRUE, FALSE);  // H = 400
    const auto a = SidePanelPlacements(SidePanelLayout::kFilesAndInfo, frame);
    // Four sections of 100 pixels, the info first; each list begins 58 below the start of its
    // section, hence 158, 258 and 358.
    EXPECT_EQ(PlaceOf(a, kChatRecvList).top, 158);
    EXPECT_EQ(PlaceOf(a, kChatReceivedList).top, 258);
    EXPECT_EQ(PlaceOf(a, kChatSendList).top, 358);
    EXPECT_EQ(PlaceOf(a, kChatProgress).right - PlaceOf(a, kChatProgress).left, 168);
    const auto b = SidePanelPlacements(SidePanelLayout::kFilesOnly, frame);
    EXPECT_EQ(PlaceOf(b, kChatRecvList).top, 78);
    // Without the info, three sections of 133.33 share the height, so this list begins at 211.
    EXPECT_EQ(PlaceOf(b, kChatReceivedList).top, static_cast<int>(400.0 / 3 + 78));
    EXPECT_EQ(PlaceOf(b, kChatSendList).bottom - PlaceOf(b, kChatSendList).top, static_cast<int>(400.0 / 3 - 51));
}

TEST(ChatLayout, FirstPlacementLiesInsideTheWorkArea)
{
    const RECT work{0, 0, 1280, 870};
    // Centred, then dx to the left and dy down.
    const WindowPlace place = InitialChatWindowPlace(work, 517, 477, 60, 20);
    EXPECT_EQ(place.x, (1280 - 517) / 2 - 60);
    EXPECT_EQ(place.y, (870 - 477) / 2 + 20);
    // A work area hardly larger than the window keeps it inside all the same.
    const WindowPlace tight = InitialChatWindowPlace(RECT{100, 50, 640, 560}, 517, 477, 79, 49);
    // Centring gives x = 111, and 79 to the left would be 32, outside the area. Likewise y = 66 +
    // 49 = 115 would put the bottom at 592, past 560. Only the limits are checked, not the exact
    // place.
    EXPECT_GE(tight.x, 100);
    EXPECT_LE(tight.y + tight.height, 560);
    EXPECT_GE(tight.y, 50);
}
