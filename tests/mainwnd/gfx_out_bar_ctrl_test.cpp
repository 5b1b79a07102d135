/*
 * Drives a folder bar through the fixture and checks its layout, hit testing, mouse handling,
 * painting and slide. Build leaves the bar settled, with no slide running and the recordings of
 * owner and bodies emptied, so whatever a test later finds there comes from its own actions.
 * Points and pictures are in client coordinates, while widget geometry counts from the outer edge
 * and is therefore one pixel larger in x and y. Caption rectangles move whenever the selection
 * changes, so a test has to ask for them again after each switch.
 */
#include "mainwnd/gfx_out_bar_ctrl.h"

#include "controls/color_math.h"
#include "controls/ink_pixels.h"
#include "folder_bar_fixture.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

namespace {

// What the owner gets for a selection: the folder index travels in lParam and wParam holds a fixed
// code.
constexpr ReceivedMessage Selected(int folder)
{
    return {WM_FOLDERBAR_SELECTED, FOLDERBAR_SELECTED_CODE, folder};
}
// What a body gets for a click on its caption. As the click test shows, wParam is 0 when the click
// opened the folder and 1 when it was open already; lParam is 0 for the left button and 1 for the
// right.
constexpr ReceivedMessage CaptionClick(WPARAM wParam, LPARAM lParam)
{
    return {WM_FOLDERBAR_CAPTION_CLICK, wParam, lParam};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The last gradient row of a caption: the rest or the pressed bottom colour.
QColor CaptionBottomColour(const QImage& picture, const RECT& caption)
{
    // Captions are 22 rows high and the gradient fills rows 2 to 19, so 19 is its last row. Column
    // 10 is clear of the frame and of a short centred text.
    return picture.pixelColor(10, caption.top + 19);
}

}  // namespace

TEST_F(FolderBarTest, FiveFoldersWithTheThirdSelectedStackAroundTheBody)
{
    Build(5, 2);
    // The captions up to the selected one stack from the top, starting at -1: -1, 21, 43. The
    // others stack up from the client height of 298: 298 - 22 = 276, then 254. What remains for
    // the body is 65 to 254, which is 189 rows.
    const RECT expected[] = {
        {0, -1, 198, 21}, {0, 21, 198, 43}, {0, 43, 198, 65}, {0, 254, 198, 276}, {0, 276, 198, 298}};
    for (int i = 0; i < 5; ++i) {
        RECT caption;
        ASSERT_TRUE(bar->GetFolderRect(i, &caption));
        EXPECT_TRUE(SameRect(caption, expected[i])) << "caption " << i << " top " << caption.top;
    }
    RECT inside, none;
    bar->GetInsideRect(&inside);
    EXPECT_TRUE(SameRect(inside, RECT{0, 65, 198, 254}));
    EXPECT_FALSE(bar->GetFolderRect(5, &none));
    EXPECT_FALSE(bar->GetFolderRect(-1, &none));
    // The body covers the inside rectangle exactly (the widget's edge is one pixel).
    EXPECT_EQ(bodies[2]->geometry(), QRect(1, 66, 198, 189));
    EXPECT_TRUE(bodies[2]->isVisible());
    EXPECT_FALSE(bodies[0]->isVisible());

    // Right and bottom borders are exclusive: x 197 still hits and 198 misses, while y 20 belongs
    // to folder 0 and y 21 to folder 1. The body area from 65 to 253 and points outside the client
    // area give -1.
    const struct {
        POINT point;
        int folder;
    } hits[] = {{{0, 0}, 0},     {{197, 20}, 0},  {{10, 21}, 1},  {{10, 64}, 2},
                {{10, 65}, -1},  {{10, 253}, -1}, {{10, 254}, 3}, {{10, 297}, 4},
                {{10, 298}, -1}, {{198, 10}, -1}, {{-1, 10}, -1}};
    for (const auto& hit : hits)
        EXPECT_EQ(bar->HitTestFolder(hit.point), hit.folder) << hit.point.x << "," << hit.point.y;
}

TEST_F(FolderBarTest, WithoutFoldersTheBodyAreaIsTheClientAreaInTheBackgroundColour)
{
    Build(0, 0);
    // The field is written directly with no repaint request; the picture grabbed below renders the
    // bar afresh and picks it up.
    bar->m_backgroundColor = 0x123456;
    RECT inside;
    bar->GetInsideRect(&inside);
    EXPECT_TRUE(SameRect(inside, RECT{0, 0, 198, 298}));
    EXPECT_EQ(bar->HitTestFolder({5, 5}), -1);
    EXPECT_EQ(bar->GetFolderChild(), nullptr);
    EXPECT_EQ(Picture().pixelColor(100, 150), ToQColor(0x123456));
    bar->SetSelFolder(0);  // out of range: nothing happens
    EXPECT_TRUE(owner.received.empty());
}

TEST_F(FolderBarTest, AFolderAddedLaterAppearsAtTheBottomWithoutChangingTheSelection)
{
    Build(3, 1);
    auto* later = MakeBody(bar, Qt::white);
    // A null caption is accepted, and the result is the index of the new folder, here 3 because 0
    // to 2 are taken.
    EXPECT_EQ(bar->AddFolderBar(nullptr, later), 3);
    EXPECT_EQ(bar->GetSelFolder(), 1);
    EXPECT_FALSE(later->isVisible());
    RECT caption;
    ASSERT_TRUE(bar->GetFolderRect(3, &caption));
    EXPECT_EQ(caption.bottom, 298);
    EXPECT_EQ(bar->GetFolderChild(3), later);
    EXPECT_EQ(bar->GetFolderChild(), bodies[1]);
    EXPECT_EQ(bar->GetFolderChild(4), nullptr);
}

TEST_F(FolderBarTest, ResizingMovesEveryBodyToTheInsideRectangle)
{
    Build(3, 0);
    // The client area becomes 148 x 398. Caption 0 ends at 21 and the two lower captions start at
    // 398 - 44 = 354, which leaves 333 rows for the body. Hidden bodies are moved as well, so a
    // later switch finds them in place.
    bar->resize(150, 400);
    for (auto* body : bodies)
        EXPECT_EQ(body->geometry(), QRect(1, 22, 148, 333));
    EXPECT_TRUE(bodies[0]->isVisible());
    EXPECT_FALSE(bodies[1]->isVisible());
}

TEST_F(FolderBarTest, ClicksOnCaptionsSwitchFoldersAndTellTheOwnerAndTheBodies)
{
    Build(4, 0);
    std::vector<std::pair<int, int>> clicked;
    bar->m_onFolderClicked = [&](int from, int to) { clicked.emplace_back(from, to); };
    RECT caption;

    bar->GetFolderRect(2, &caption);
    Click({50, caption.top + 5});
    EXPECT_EQ(bar->GetSelFolder(), 2);
    EXPECT_EQ(owner.received, std::vector{Selected(2)});
    EXPECT_EQ(bodies[2]->received, std::vector{CaptionClick(0, 0)});
    EXPECT_TRUE(bodies[2]->isVisible());
    EXPECT_FALSE(bodies[0]->isVisible());
    EXPECT_EQ(clicked, (std::vector<std::pair<int, int>>{{0, 2}}));

    // The selected folder's caption: no switch, no event, only its body hears of it.
    owner.received.clear();
    bodies[2]->received.clear();
    // The caption has moved from 254 near the bottom up to 43, so the old rectangle would now
    // point into the body area.
    bar->GetFolderRect(2, &caption);
    Click({50, caption.top + 5});
    Click({50, caption.top + 5}, Qt::RightButton);
    EXPECT_TRUE(owner.received.empty());
    EXPECT_EQ(bodies[2]->received, (std::vector{CaptionClick(1, 0), CaptionClick(1, 1)}));
    EXPECT_EQ(clicked.size(), 1u);

    // The right button on another caption and the left one outside the captions do nothing.
    bodies[2]->received.clear();
    bar->GetFolderRect(3, &caption);
    Click({50, caption.top + 5}, Qt::RightButton);
    // With folder 2 open, y 120 lies in the body area. The fixture sends the event straight to the
    // bar, so the bar itself has to ignore it.
    Click({50, 120});
    EXPECT_EQ(bar->GetSelFolder(), 2);
    EXPECT_TRUE(owner.received.empty());
    for (auto* body : bodies)
        EXPECT_TRUE(body->received.empty());
}

TEST_F(FolderBarTest, TheReleasePointDecidesAndTheHeldCaptionShowsPressedOnlyUnderTheMouse)
{
    Build(4, 0);
    RECT first, second;
    bar->GetFolderRect(1, &first);
    bar->GetFolderRect(3, &second);
    const QPoint onFirst(50, first.top + 5), onSecond(50, second.top + 5), offCaptions(50, 120);

    // Pressing only holds the caption: no selection is made until the release, and the pressed
    // colour follows the mouse on and off the caption meanwhile.
    Mouse(QEvent::MouseButtonPress, onFirst);
    EXPECT_EQ(CaptionBottomColour(Picture(), first), ToQColor(kPressed));
    Mouse(QEvent::MouseMove, offCaptions);
    EXPECT_EQ(CaptionBottomColour(Picture(), first), ToQColor(kRest));
    Mouse(QEvent::MouseMove, onFirst);
    EXPECT_EQ(CaptionBottomColour(Picture(), first), ToQColor(kPressed));
    Mouse(QEvent::MouseMove, offCaptions);
    Mouse(QEvent::MouseButtonRelease, offCaptions);
    EXPECT_EQ(bar->GetSelFolder(), 0);
    EXPECT_TRUE(owner.received.empty());
    EXPECT_EQ(CaptionBottomColour(Picture(), first), ToQColor(kRest));

    // Keys other than Esc are swallowed while a caption is held.
    Mouse(QEvent::MouseButtonPress, onFirst);
    // The event starts out ignored, so it can end up accepted only if a handler takes it.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    key.ignore();
    QCoreApplication::sendEvent(bar, &key);
    EXPECT_TRUE(key.isAccepted());
    // The press was on caption 1 and the release is on caption 3, so folder 3 opens and the body
    // of folder 1 hears nothing.
    Mouse(QEvent::MouseMove, onSecond);
    Mouse(QEvent::MouseButtonRelease, onSecond);
    EXPECT_EQ(bar->GetSelFolder(), 3);
    EXPECT_EQ(owner.received, std::vector{Selected(3)});
    EXPECT_EQ(bodies[3]->received, std::vector{CaptionClick(0, 0)});
    EXPECT_TRUE(bodies[1]->received.empty());
}

TEST_F(FolderBarTest, CaptionsShowTheSkinColoursAndTheirTextAndANewTextAtTheNextPaint)
{
    Build(3, 0);
    RECT caption;
    bar->GetFolderRect(0, &caption);
    const QImage before = Picture();
    EXPECT_EQ(before.pixelColor(0, caption.top + 10), QColor(Qt::white));  // the outer ring
    EXPECT_EQ(before.pixelColor(1, caption.top + 10), ToQColor(kFrame));   // the frame
    EXPECT_EQ(before.pixelColor(10, caption.top + 2), ToQColor(kTop));     // the gradient's top row
    EXPECT_EQ(CaptionBottomColour(before, caption), ToQColor(kRest));
    // The 18 gradient rows only, so that the ring and frame rows above and below cannot be
    // mistaken for text. A negative left from InkSpan means that no text pixel was found.
    const QImage row = before.copy(0, caption.top + 2, 198, 18);
    const auto [left, right] = InkSpan(row, ToQColor(0x933E1E));
    ASSERT_GE(left, 0);
    EXPECT_NEAR((left + right) / 2, 99, 3);  // centred

    bar->SetFolderText(0, "a much longer caption for folder zero");
    // An index past the last folder must be harmless. The wider text then has to grow on both
    // sides, since it stays centred.
    bar->SetFolderText(7, "ignored");
    const auto [newLeft, newRight] = InkSpan(Picture().copy(0, caption.top + 2, 198, 18), ToQColor(0x933E1E));
    EXPECT_LT(newLeft, left);
    EXPECT_GT(newRight, right);
}

TEST_F(FolderBarTest, TheSlideRunsItsFramesThenLeavesTheNewFolderShowing)
{
    // The slide needs both this flag and a delay that is not negative. No event loop runs during
    // the first half, so the timer stays out of the way and StepAnimation alone advances the
    // frames.
    Build(5, 0, FOLDERBAR_ANIMATE);
    bar->m_animationDelay = 1;
    RECT target;
    bar->GetFolderRect(1, &target);  // at the bottom while folder 0 is selected
    bar->SetSelFolder(1);
    // The selection changed at once; only the picture slides.
    EXPECT_EQ(bar->GetSelFolder(), 1);
    EXPECT_EQ(owner.received, std::vector{Selected(1)});
    ASSERT_TRUE(bar->IsAnimating());

    // First frame: folder 1's caption one caption height above its old place, its body below it, the
    // old body above.
    const int boundary = target.top - 22;
    QImage frame = Picture();
    EXPECT_EQ(CaptionBottomColour(frame, RECT{0, boundary, 198, boundary + 22}), ToQColor(kRest));
    EXPECT_EQ(frame.pixelColor(100, boundary + 30), kBodyColours[1]);
    EXPECT_EQ(frame.pixelColor(100, boundary - 10), kBodyColours[0]);

    // The boundary climbs one caption height per frame while it stays below folder 0's caption:
    // 188, 166, ..., 34.
    ASSERT_EQ(boundary, 188);
    // SetSelFolder has already drawn the first frame, so counting starts at 1. The boundaries 188,
    // 166, 144, 122, 100, 78, 56 and 34 make eight; the next would be 12, above the end of caption
    // 0 at 21.
    int frames = 1;
    while (bar->StepAnimation())
        ++frames;
    EXPECT_EQ(frames, 8);
    EXPECT_FALSE(bar->IsAnimating());
    frame = Picture();
    RECT inside;
    bar->GetInsideRect(&inside);
    EXPECT_EQ(frame.pixelColor(100, inside.top + 5), kBodyColours[1]);
    EXPECT_EQ(frame.pixelColor(100, inside.bottom - 5), kBodyColours[1]);

    // Back up to folder 0: the new body is uncovered from the top, run by the timer this time.
    bar->SetSelFolder(0);
    ASSERT_TRUE(bar->IsAnimating());
    // Row 21 is the first one below caption 0, so the returning body must show there from the
    // first frame on.
    EXPECT_EQ(Picture().pixelColor(100, 21), kBodyColours[0]);
    EXPECT_TRUE(PumpUntil([&] { return !bar->IsAnimating(); }));
    EXPECT_TRUE(bodies[0]->isVisible());
    EXPECT_FALSE(bodies[1]->isVisible());
}

TEST_F(FolderBarTest, NoSlideWithoutTheFlagOrWithANegativeDelay)
{
    Build(3, 0);
    bar->SetSelFolder(2);
    EXPECT_FALSE(bar->IsAnimating());
    bar->m_flags = FOLDERBAR_ANIMATE;
    bar->m_animationDelay = -1;
    bar->SetSelFolder(0);
    EXPECT_FALSE(bar->IsAnimating());
    bar->m_animationDelay = 0;
    bar->SetSelFolder(0);  // the same folder: told again, but nothing slides
    EXPECT_FALSE(bar->IsAnimating());
    // Choosing the open folder again still tells the owner, hence the second Selected(0).
    EXPECT_EQ(owner.received, (std::vector{Selected(2), Selected(0), Selected(0)}));
}
