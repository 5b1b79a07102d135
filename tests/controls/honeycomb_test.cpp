// The honeycomb palette: ring geometry and colours, the grey row, keyboard order and dragging.
#include "controls/color_math.h"
#include "controls/fo_color_messages.h"
#include "controls/fo_drop_palette.h"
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

// Serves both as the point to aim the mouse at and as the pixel to sample, away from the cell's
// outline.
QPoint CentreOf(const CFOColorCellObj& cell)
{
    return ToQRect(cell.GetBounds()).center();
}

// The palette is laid out in 300 x 280 with white as its current colour, so the centre cell is
// where the key tests start. The host is declared first and therefore outlives the palette that
// points to it.
class HoneycombTest : public ::testing::Test {
protected:
    HoneycombTest()
    {
        host.resize(300, 280);
        palette.SetShowCustom(FALSE);
        palette.Init(&host, 0xFFFFFF, {0, 0, 300, 280}, FALSE);
    }
    // Messages arrive through the event loop. Pumping for a fixed time, rather than until the
    // first one comes, also lets unwanted extra messages show up.
    std::vector<RecordedMessage> Posted()
    {
        PumpFor(20ms);
        return host.messages;
    }

    MessageRecorder host;
    CFODropPaletteControl palette;
};

TEST_F(HoneycombTest, RingsAroundTheCentreStartWithRedAtTheirLightness)
{
    const std::vector<CFOColorCellObj>& cells = palette.Cells();
    // One centre cell, 6 * (1 + 2 + ... + 6) = 126 ring cells, the spacer at 127 and sixteen greys
    // at 128 to 143.
    ASSERT_EQ(cells.size(), 144u);
    EXPECT_EQ(cells[0].GetColor(), 0xFFFFFFu);
    // The room above the greys (300 x 250) gives a centred square 250 wide: cells 250 / 13 + 1 = 20.
    const QPoint centre = CentreOf(cells[0]);
    EXPECT_NEAR(centre.x(), 150, 1);
    EXPECT_NEAR(centre.y(), 125, 1);
    // Index of the ring's first cell. Ring r holds 6 * r cells, so it runs through 1, 7, 19, 37,
    // 61 and 91 and ends at 127, just past the honeycomb.
    int first = 1;
    for (int ring = 1; ring <= 6; ++ring) {
        // Falls from about 0.96 in ring 1 to about 0.24 in ring 6, so the rings darken outwards.
        const double lightness = (7 - ring) / 7.0 + 0.1;
        EXPECT_EQ(cells[first].GetColor(), HoneycombHlsToRgb(0, lightness, 1.0)) << ring;
        EXPECT_EQ(GetBValue(cells[first].GetColor()), GetGValue(cells[first].GetColor())) << ring;
        EXPECT_GT(GetRValue(cells[first].GetColor()), GetGValue(cells[first].GetColor())) << ring;
        // Each ring starts level with the centre, one cell width further right: ring 6 at 150 + 6
        // * 20 = 270.
        EXPECT_NEAR(CentreOf(cells[first]).x(), centre.x() + ring * 20, 1) << ring;
        EXPECT_NEAR(CentreOf(cells[first]).y(), centre.y(), 1) << ring;
        // The walk goes down-left first: the next cell lies lower on the screen.
        EXPECT_GT(CentreOf(cells[first + 1]).y(), CentreOf(cells[first]).y()) << ring;
        first += 6 * ring;
    }
    EXPECT_EQ(first, 127);
}

TEST(HoneycombColourTest, HueAndLightnessGiveTheExpectedColours)
{
    EXPECT_EQ(HoneycombHlsToRgb(0, 0.5, 1.0), RGB(255, 0, 0));
    EXPECT_EQ(HoneycombHlsToRgb(120, 0.5, 1.0), RGB(0, 255, 0));
    // Hue is in degrees and may be negative: -120 is the same blue as 240.
    EXPECT_EQ(HoneycombHlsToRgb(-120, 0.5, 1.0), RGB(0, 0, 255));
    EXPECT_EQ(HoneycombHlsToRgb(60, 0.5, 1.0), RGB(255, 255, 0));
    // Without saturation the hue has no effect: 0.75 * 255 = 191.25, cut to 191 in all three
    // channels.
    EXPECT_EQ(HoneycombHlsToRgb(0, 0.75, 0.0), RGB(191, 191, 191));
}

TEST_F(HoneycombTest, GreyRowSpansTheFullWidthBelowASquareHoneycomb)
{
    const std::vector<CFOColorCellObj>& cells = palette.Cells();
    // The spacer has a colour but no area, so the mouse cannot hit it, yet it keeps its index and
    // the arrow keys still stop on it.
    EXPECT_EQ(cells[127].GetColor(), FoSysColors().face);
    EXPECT_TRUE(IsRectEmpty(cells[127].GetBounds()));
    // The checked greys fit steps of 15 from 240: 225 at cell 129 and 240 - 14 * 15 = 30 at cell
    // 142. The last cell is pure black instead of 15.
    EXPECT_EQ(cells[128].GetColor(), 0xF0F0F0u);
    EXPECT_EQ(cells[129].GetColor(), 0xE1E1E1u);
    EXPECT_EQ(cells[142].GetColor(), 0x1E1E1Eu);
    EXPECT_EQ(cells[143].GetColor(), 0u);
    // A margin of 5 on each side: 5 and 300 - 5 = 295 across, 280 - 5 = 275 at the bottom.
    EXPECT_EQ(cells[128].m_rect.left, 5);
    EXPECT_EQ(cells[143].m_rect.right, 295);
    EXPECT_EQ(cells[128].m_rect.bottom, 275);
    // The honeycomb keeps its square inside the wide rectangle: no hexagon reaches the sides.
    for (int i = 0; i < 127; ++i) {
        EXPECT_GT(cells[i].GetBounds().left, 5) << i;
        EXPECT_LT(cells[i].GetBounds().right, 295) << i;
        EXPECT_LE(cells[i].GetBounds().bottom, cells[128].m_rect.top) << i;
    }
}

TEST_F(HoneycombTest, ArrowKeysStepInIndexOrderAndWrap)
{
    palette.OnKeyDown(Qt::Key_Left, FALSE);  // centre -> black, the last grey
    EXPECT_EQ(palette.GetCurrent(), 0u);
    palette.OnKeyDown(Qt::Key_Down, FALSE);  // last -> centre
    EXPECT_EQ(palette.GetCurrent(), 0xFFFFFFu);
    // Jumps to the last ring cell by its colour. This posts nothing, as the list below has entries
    // for the three keys only.
    palette.SetCurrent(palette.Cells()[126].GetColor());
    palette.OnKeyDown(Qt::Key_Right, FALSE);  // the spacer reports the face colour
    EXPECT_EQ(palette.GetCurrent(), FoSysColors().face);
    EXPECT_EQ(Posted(), (std::vector<RecordedMessage>{{WM_FOCOLOR_CHOSEN, 0, 0},
                                                      {WM_FOCOLOR_CHOSEN, 0xFFFFFF, 0},
                                                      {WM_FOCOLOR_CHOSEN, FoSysColors().face, 0}}));
}

TEST_F(HoneycombTest, DraggingReportsEveryCellPassedAndReleaseOutsidePostsNothing)
{
    const std::vector<CFOColorCellObj>& cells = palette.Cells();
    // Cells 1 and 7 are the first cells of rings 1 and 2. The point (2, 2) lies in the margin
    // outside every cell, so neither the move nor the release there adds a message.
    palette.OnMouseMove(CentreOf(cells[1]));
    palette.OnMouseMove(CentreOf(cells[7]));
    palette.OnMouseMove(QPoint(2, 2));
    palette.OnLButtonUp(QPoint(2, 2));
    EXPECT_EQ(Posted(), (std::vector<RecordedMessage>{{WM_FOCOLOR_CHOSEN, cells[1].GetColor(), 0},
                                                      {WM_FOCOLOR_CHOSEN, cells[7].GetColor(), 0}}));
}

TEST_F(HoneycombTest, RenderShowsTheCentreFramedAndTheRings)
{
    QImage image(300, 280, QImage::Format_RGB32);
    QPainter dc(&image);
    palette.Draw(dc);
    // The painter must be finished before the image is read.
    dc.end();
    const std::vector<CFOColorCellObj>& cells = palette.Cells();
    EXPECT_EQ(ToColorRef(image.pixelColor(CentreOf(cells[0]))), 0xFFFFFFu);
    // The current white centre is framed: black just inside its outline on the left.
    EXPECT_EQ(image.pixelColor(cells[0].m_points[0].x, CentreOf(cells[0]).y()), QColor(Qt::black));
    // One sample from ring 4 (cells 37 to 60) and one from the greys.
    EXPECT_EQ(ToColorRef(image.pixelColor(CentreOf(cells[40]))), cells[40].GetColor());
    EXPECT_EQ(ToColorRef(image.pixelColor(CentreOf(cells[135]))), cells[135].GetColor());
}

}  // namespace
