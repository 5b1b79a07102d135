// The 48-colour grid, its cells and its popup host: colours, geometry, keyboard moves and messages.
#include "controls/color_math.h"
#include "controls/fo_color_messages.h"
#include "controls/fo_drop_color_palette.h"
#include "controls/fo_palette_wnd.h"
#include "controls/fo_sys_colors.h"
#include "controls/win_rect.h"
#include "message_recorder.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr COLORREF kNoCellColour = RGB(12, 34, 56);

// A grid hosted by a recording window, as its host window holds it.
class GridTest : public ::testing::Test {
protected:
    void Open(BOOL popup, COLORREF current = 0xFFFFFF)
    {
        host.resize(200, 150);
        palette.Init(&host, current, {0, 0, 200, 150}, popup);
    }
    std::vector<RecordedMessage> Posted()
    {
        PumpFor(20ms);
        return host.messages;
    }
    QPoint CentreOf(int cell) const { return ToQRect(palette.Cells()[cell].m_rect).center(); }
    QImage Render()
    {
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter dc(&image);
        palette.Draw(dc);
        return image;
    }

    MessageRecorder host;
    CFODropColorPaletteControl palette;
};

TEST_F(GridTest, CellsHoldTheTableColoursInRowsOfEight)
{
    Open(FALSE);
    const std::vector<CFOColorCellObj>& cells = palette.Cells();
    ASSERT_EQ(cells.size(), 48u);
    EXPECT_EQ(cells[0].GetColor(), 0xFFFFFFu);
    EXPECT_EQ(cells[7].GetColor(), 0xFFC0FFu);
    EXPECT_EQ(cells[17].GetColor(), 0x0000FFu);  // pure red, row 2
    EXPECT_EQ(cells[40].GetColor(), 0x000000u);
    EXPECT_EQ(cells[47].GetColor(), 0x400040u);
    for (const CFOColorCellObj& cell : cells)
        EXPECT_FALSE(cell.m_bHexagon);
    // Margins 8 at the sides and bottom, 4 at the top; the custom button takes 24 at the bottom.
    EXPECT_EQ(cells[0].m_rect.left, 8);
    EXPECT_EQ(cells[0].m_rect.top, 4);
    EXPECT_EQ(cells[47].m_rect.right, 192);
    EXPECT_EQ(cells[47].m_rect.bottom, 150 - 8 - 24);
    EXPECT_EQ(palette.CustomRect().top, 150 - 8 - 18);
    EXPECT_EQ(palette.CustomRect().bottom, 150 - 8);
}

TEST_F(GridTest, PopupModeLeavesRoomForTheCaptionStrip)
{
    Open(TRUE);
    EXPECT_EQ(palette.Cells()[0].m_rect.top, 14);
    const QImage image = Render();
    EXPECT_EQ(ToColorRef(image.pixelColor(100, 6)), FoSysColors().activeCaption);
}

TEST_F(GridTest, ArrowKeysWrapAndPostPreviews)
{
    struct Case {
        COLORREF from;
        int key;
        int expectedCell;
    };
    const Case cases[] = {
        {0xFFFFFF, Qt::Key_Left, 47},   // first cell -> last
        {0x400040, Qt::Key_Right, 0},   // last cell -> first
        {0xFFC0FF, Qt::Key_Right, 8},   // end of row 0 -> start of row 1
        {0xE0E0E0, Qt::Key_Left, 7},    // start of row 1 -> end of row 0
        {0xC0C0FF, Qt::Key_Up, 41},     // row 0 -> row 5, same column
        {0x000040, Qt::Key_Down, 1},    // row 5 -> row 0
        {0x0000FF, Qt::Key_Down, 25},
        {kNoCellColour, Qt::Key_Right, 1},  // no cell: starts from cell 0
    };
    for (const Case& c : cases) {
        host.messages.clear();
        Open(FALSE, c.from);
        palette.OnKeyDown(c.key, FALSE);
        const COLORREF expected = palette.Cells()[c.expectedCell].GetColor();
        EXPECT_EQ(palette.GetCurrent(), expected) << std::hex << c.from << " key " << c.key;
        EXPECT_EQ(Posted(), (std::vector<RecordedMessage>{{WM_FOCOLOR_CHOSEN, expected, kFoColorPreview}}));
    }
}

TEST_F(GridTest, EnterAndEscapeActOnlyInPopupMode)
{
    Open(FALSE, 0x0000FF);
    palette.OnKeyDown(Qt::Key_Return, FALSE);
    palette.OnKeyDown(Qt::Key_Escape, FALSE);
    EXPECT_TRUE(Posted().empty());

    host.show();
    Open(TRUE, 0x0000FF);
    palette.OnKeyDown(Qt::Key_Escape, FALSE);
    EXPECT_FALSE(host.isVisible());
    Open(TRUE, 0x00FF00);
    palette.OnKeyDown(Qt::Key_Return, FALSE);
    EXPECT_EQ(Posted(), (std::vector<RecordedMessage>{{WM_FOCOLOR_CANCEL, 0x0000FF, 0},
                                                      {WM_FOCOLOR_CHOSEN, 0x00FF00, 0}}));
}

TEST_F(GridTest, ReleaseChoosesTheCellOrAsksForMoreColours)
{
    Open(FALSE, 0xFFFFFF);
    palette.OnMouseMove(CentreOf(20));
    EXPECT_EQ(palette.GetCurrent(), palette.Cells()[20].GetColor());
    palette.OnLButtonUp(CentreOf(20));
    palette.OnLButtonUp(QPoint(2, 2));  // the margin: nothing
    palette.OnLButtonUp(ToQRect(palette.CustomRect()).center());
    palette.OnKeyDown(Qt::Key_Tab, FALSE);
    const COLORREF green = palette.Cells()[20].GetColor();
    EXPECT_EQ(Posted(), (std::vector<RecordedMessage>{{WM_FOCOLOR_CHOSEN, green, 0},
                                                      {WM_FOCOLOR_CUSTOM, green, 0},
                                                      {WM_FOCOLOR_CUSTOM, green, 0}}));
}

TEST_F(GridTest, CustomColourFramesNoCellAndShowsItsSwatch)
{
    Open(FALSE, kNoCellColour);
    const QImage custom = Render();
    const QRect button = ToQRect(palette.CustomRect());
    // The swatch at the right end of the button shows the colour; the hit area ends before it.
    EXPECT_EQ(ToColorRef(custom.pixelColor(button.right() + 2 + 10, button.center().y())), kNoCellColour);
    EXPECT_EQ(button.right() + 1, palette.CustomSwatchRect().right - 21 - 2);

    // A colour of the grid frames its cell (white inside, black around) and not the button.
    Open(FALSE, 0x0000FF);
    const QImage framed = Render();
    const QRect cell = ToQRect(palette.Cells()[17].m_rect);
    EXPECT_EQ(framed.pixelColor(cell.left() + 1, cell.center().y()), QColor(Qt::white));
    EXPECT_EQ(framed.pixelColor(cell.left() - 1, cell.center().y()), QColor(Qt::black));
    EXPECT_EQ(ToColorRef(framed.pixelColor(cell.center())), 0x0000FFu);
    EXPECT_NE(ToColorRef(framed.pixelColor(button.right() - 5, button.center().y())), 0x0000FFu);
}

TEST(ColorCellTest, HexagonPointsFollowTheCellSize)
{
    CFOColorCellObj cell;
    cell.SetHexagon(100, 50, 14);
    // h = 14 / sqrt(3) / 2 = 4.04; points up and down, 15 pixels tall.
    const POINT expected[6] = {{93, 46}, {100, 43}, {107, 46}, {107, 55}, {100, 58}, {93, 55}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cell.m_points[i].x, expected[i].x) << i;
        EXPECT_EQ(cell.m_points[i].y, expected[i].y) << i;
    }
    const RECT bounds = cell.GetBounds();
    EXPECT_EQ(bounds.bottom - bounds.top, 15);
    EXPECT_TRUE(cell.HitTest(100, 50));
    EXPECT_FALSE(cell.HitTest(94, 44));  // outside the upper-left slope
}

// The drop-down host passes results on to its notify window and hides as its kind requires.
TEST(ColorPopupTest, PlacementStaysInsideTheWorkArea)
{
    const QRect work(0, 0, 1000, 700);
    const QSize size(200, 150);
    struct Case {
        QRect button;
        QPoint expected;
    };
    const Case cases[] = {
        {QRect(100, 100, 60, 20), {100, 120}},  // below, left-aligned
        {QRect(100, 600, 60, 20), {100, 450}},  // would pass the bottom: above
        {QRect(900, 100, 60, 20), {760, 120}},  // would pass the right edge: right-aligned
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFODropColorPopupWnd::PlacePopup(WS_POPUP | kPopupBelowButton, c.button, size, work).topLeft(),
                  c.expected);
}

TEST(ColorPopupTest, HostPassesResultsOnAndHidesExceptForPreviews)
{
    MessageRecorder owner;
    CFODropColorPopupWnd popup;
    ASSERT_TRUE(popup.CreatePopup(WS_POPUP | WS_VISIBLE | kPopupBelowButton, QRect(50, 50, 60, 20), &owner,
                                  0x0000FF, 200, 150));
    EXPECT_TRUE(popup.isVisible());
    popup.Palette()->OnKeyDown(Qt::Key_Right, FALSE);
    EXPECT_TRUE(PumpUntil([&] { return owner.messages.size() == 1; }));
    EXPECT_TRUE(popup.isVisible());
    popup.Palette()->OnKeyDown(Qt::Key_Return, FALSE);
    EXPECT_TRUE(PumpUntil([&] { return owner.messages.size() == 2; }));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(owner.messages, (std::vector<RecordedMessage>{{WM_FOCOLOR_CHOSEN, 0x00C0FF, kFoColorPreview},
                                                            {WM_FOCOLOR_CHOSEN, 0x00C0FF, 0}}));
}

TEST(ColorPopupTest, ClosingTheDropDownCommitsTheHighlightedColour)
{
    MessageRecorder owner;
    CFODropColorPopupWnd popup;
    ASSERT_TRUE(popup.CreatePopup(WS_POPUP | WS_VISIBLE | kPopupBelowButton, QRect(50, 50, 60, 20), &owner,
                                  0xFFFFFF, 200, 150));
    popup.Palette()->SetCurrent(0x00FF00);
    popup.close();  // what a click elsewhere does to a drop-down
    EXPECT_TRUE(PumpUntil([&] { return !owner.messages.empty(); }));
    EXPECT_EQ(owner.messages, (std::vector<RecordedMessage>{{WM_FOCOLOR_CHOSEN, 0x00FF00, 0}}));
}

}  // namespace
