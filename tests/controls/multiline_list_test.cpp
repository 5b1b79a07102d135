/*
 * Checks a grid list that wraps text in its cells: row heights, layout, scrolling, clicks and
 * selection. The fixture puts the list into an owner window that records the messages it is sent.
 * Expected positions are computed from the measured line height, so the tests do not depend on the
 * exact font size. A row with one line of text is that height plus 5, and the offsets are in
 * pixels, not rows. The list caches row heights and layout, so some tests check that a change
 * really drops the old values.
 */
#include "controls/multiline_list.h"

#include "controls/drawing_kit.h"
#include "platform/message_window.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include <vector>

namespace {

struct Notice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The dialog that owns the list: it records the list's notices.
class OwnerWindow : public QWidget, public MessageWindow {
public:
    // The handle has to exist before the list is clicked, since the notices reach the owner as
    // window messages.
    OwnerWindow() { CreateWindowHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Keeps the range between the two button messages; the double-click notice is expected to
        // fall inside it as well.
        if (message >= WM_MULTILINE_LBUTTONDOWN && message <= WM_MULTILINE_RBUTTONDOWN)
            notices.push_back({message, wParam, lParam});
        return 0;
    }
    std::vector<Notice> notices;
};

constexpr int LIST_ID = 1200;

class MultilineListTest : public ::testing::Test {
protected:
    MultilineListTest()
    {
        // Set on the owner before the list is created; Qt passes the font on to child widgets, so
        // the list draws with the font that Line measures.
        owner.setFont(UiFont(12));
        owner.resize(400, 300);
        // The owner is the Qt parent and deletes the list, so the fixture holds a plain pointer
        // and must not free it.
        list = new CMultilineList(&owner, LIST_ID);
        list->setGeometry(10, 10, 302, 202);  // a 300 x 200 client inside the 1-pixel border
    }
    int Line() const { return QFontMetrics(UiFont(12), &probe).height(); }
    void Fill(int columns, int rows)
    {
        list->SetSize(columns, rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                list->SetCell(c, r, "x");
    }
    QImage Render() { return list->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QImage probe{1, 1, QImage::Format_RGB32};
    OwnerWindow owner;
    CMultilineList* list;
};

TEST_F(MultilineListTest, CellsNeverSetAreOneSpaceOnWhite)
{
    list->SetSize(2, 3);
    // Both start at 1, a value the cell does not have, so the checks prove that GetCell wrote
    // them.
    COLORREF background = 1, text = 1;
    EXPECT_EQ(list->GetCell(1, 2, &background, &text), " ");
    EXPECT_EQ(background, 0xFFFFFFu);
    EXPECT_EQ(text, 0u);
    EXPECT_EQ(list->RowHeight(2), Line() + 5);
    list->SetSize(0, 3);
    EXPECT_EQ(list->RowHeight(2), 0);  // no columns, no height
}

TEST_F(MultilineListTest, RowsAreAsTallAsTheirWrappedCells)
{
    list->SetSize(2, 2);
    list->SetColumnWidth(0, 60);
    list->SetCell(0, 0, "one two three four five six seven eight");
    list->SetCell(1, 1, "a&b");
    // In a column of 60 pixels the sentence needs at least three lines. The exact number depends
    // on the font, hence the lower bound.
    EXPECT_GE(list->RowHeight(0), 3 * Line() + 5);
    EXPECT_EQ(list->RowHeight(1), Line() + 5);
    // A wider column needs fewer lines: the cache is dropped with the width.
    const int narrow = list->RowHeight(0);
    list->SetColumnWidth(0, 400);
    EXPECT_LT(list->RowHeight(0), narrow);
    // A negative width must leave the number of columns and rows as it was.
    list->SetColumnWidth(0, -5);
    int columns = 0, rows = 0;
    list->GetSize(columns, rows);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 2);
}

TEST_F(MultilineListTest, ShrinkingTheColumnsDropsTheirCells)
{
    list->SetSize(3, 2);
    list->SetCell(2, 1, "gone", 0x123456, 0x654321);
    // Shrinking to two columns and growing back must bring column 2 back as if never set; its old
    // text and colours may not reappear.
    list->SetSize(2, 2);
    list->SetSize(3, 2);
    COLORREF background = 0;
    EXPECT_EQ(list->GetCell(2, 1, &background), " ");
    EXPECT_EQ(background, 0xFFFFFFu);
}

TEST_F(MultilineListTest, LayoutFollowsHeaderAndScrollBars)
{
    // The header is one bold line plus 6, so it is measured with the bold font and not with Line.
    const int headerHeight = QFontMetrics(UiFont(12, FW_BOLD), &probe).height() + 6;
    Fill(2, 2);
    EXPECT_EQ(list->ContentArea(), QRect(1, 1 + headerHeight, 300, 200 - headerHeight));
    EXPECT_FALSE(list->IsScrollBarShown());
    // While everything fits below the limit, the ideal height is the header, the rows and 18 more.
    EXPECT_EQ(list->GetIdealHeight(1000), headerHeight + 2 * (Line() + 5) + 18);

    // Columns without a width of their own are 100 wide, so four need 400 of the 300 pixels
    // available.
    Fill(4, 40);  // taller and wider than the view: both bars
    EXPECT_TRUE(list->IsScrollBarShown());
    const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(list->ContentArea(), QRect(1, 1 + headerHeight, 300 - bar, 200 - headerHeight - bar));
    // The content is far taller than this limit, so the limit itself comes back.
    EXPECT_EQ(list->GetIdealHeight(150), 150);

    list->m_bHideHeader = TRUE;
    // Setting the flag alone moves nothing; the content area shifts up to the border once the
    // layout is computed again.
    list->RecalcLayout();
    EXPECT_EQ(list->ContentArea().top(), 1);
}

TEST_F(MultilineListTest, ScrollingFollowsTheRowHeights)
{
    Fill(2, 30);
    // A line step is a fifth of a row: rows of 20 pixels scroll by 4.
    const int row = Line() + 5;
    const int content = 30 * row;
    const int page = list->ContentArea().height();
    struct Step {
        UINT code;
        int thumb;
        int from;
        int expected;
    } steps[] = {
        {SB_LINEDOWN, 0, 0, row / 5},
        {SB_LINEUP, 0, 0, 0},
        {SB_LINEUP, 0, 3 * row, 3 * row - row / 5},
        {SB_PAGEDOWN, 0, 0, page},
        {SB_PAGEDOWN, 0, content - page - 7, content - page},  // only the rest
        {SB_PAGEUP, 0, 10, 0},                                 // never negative
        {SB_THUMBTRACK, 0, 0, 2 * row},
        {SB_THUMBPOSITION, 0, 0, content - page + 2},  // content + 2 reaches the offset
        {SB_THUMBPOSITION, 0, 0, 0},
    };
    steps[6].thumb = 2 * row;
    // A thumb position is accepted as long as it plus the page stays within content + 2. With 30
    // rows of 20 and a page of 180 the largest is 600 - 180 + 2 = 422.
    steps[7].thumb = content - page + 2;
    steps[8].thumb = content;  // beyond the end: refused
    for (const Step& s : steps) {
        // Puts the list at the step's start offset first, so no step depends on where the one
        // before it ended.
        list->OnVScroll(SB_THUMBPOSITION, s.from);
        list->OnVScroll(s.code, s.thumb);
        // The refused position is the one case where the offset stays at its start value instead
        // of moving to the expected one.
        EXPECT_EQ(list->VerticalOffset(),
                  s.code == SB_THUMBPOSITION && s.thumb == content ? s.from : s.expected)
            << "code " << s.code << " from " << s.from;
    }
}

TEST_F(MultilineListTest, LineDownStopsWhenTheRestFitsAndTheWheelIgnoresItsDelta)
{
    Fill(1, 30);
    const int row = Line() + 5;
    list->OnVScroll(SB_THUMBPOSITION, 0);
    // A delta of -360 stands for three notches, yet the list moves by a single line step; only the
    // sign counts.
    QWheelEvent down(QPointF(50, 50), QPointF(60, 60), QPoint(), QPoint(0, -360), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &down);
    EXPECT_EQ(list->VerticalOffset(), row / 5);
    QWheelEvent up(QPointF(50, 50), QPointF(60, 60), QPoint(), QPoint(0, 0), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &up);  // a zero delta counts as up
    EXPECT_EQ(list->VerticalOffset(), 0);

    list->SetSize(1, 3);  // everything fits
    list->OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(list->VerticalOffset(), 0);

    list->SetSize(12, 3);  // 1200 px of columns
    const int width = list->ContentArea().width();
    list->OnHScroll(SB_LINEDOWN);
    // A horizontal line step is 25 pixels, and a page step is the width of the view.
    EXPECT_EQ(list->HorizontalOffset(), 25);
    list->OnHScroll(SB_PAGEDOWN);
    EXPECT_EQ(list->HorizontalOffset(), 25 + width);
    // This is the largest offset that still fills the view: 1200 pixels of columns less the
    // visible width.
    list->OnHScroll(SB_THUMBPOSITION, 1200 - width);
    list->OnHScroll(SB_LINEDOWN);  // nothing left beyond the view
    EXPECT_EQ(list->HorizontalOffset(), 1200 - width);
    list->ResetScroll();
    EXPECT_EQ(list->HorizontalOffset(), 0);
}

TEST_F(MultilineListTest, ClicksSelectAndNotifyTheOwner)
{
    Fill(3, 3);
    const QRect area = list->ContentArea();
    const int row = Line() + 5;
    // Only columns given a width or caption count in hit testing; right of them is the column count.
    EXPECT_EQ(list->HitTest(QPoint(area.left() + 150, area.top() + 2)), std::make_pair(0, 3));
    for (int c = 0; c < 3; ++c)
        list->SetColumnWidth(c, 100);
    // With widths of 100, x 150 falls into column 1, and two pixels past the first row's height
    // falls into row 1.
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(area.left() + 150, area.top() + row + 2));
    ASSERT_EQ(owner.notices.size(), 1u);
    EXPECT_EQ(owner.notices[0].message, WM_MULTILINE_LBUTTONDOWN);
    EXPECT_EQ(owner.notices[0].wParam, static_cast<WPARAM>(LIST_ID));
    EXPECT_EQ(owner.notices[0].lParam, 0x10001);  // row 1, column 1
    EXPECT_EQ(list->GetSelectedRow(), 1);

    QTest::mouseClick(list, Qt::RightButton, Qt::NoModifier, QPoint(area.left() + 5, area.top() + 2));
    EXPECT_EQ(owner.notices.back().message, WM_MULTILINE_RBUTTONDOWN);
    EXPECT_EQ(owner.notices.back().lParam, 0);

    QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier,
                       QPoint(area.left() + 5, area.top() + 2 * row + 1));
    EXPECT_EQ(owner.notices.back().message, WM_MULTILINE_LBUTTONDBLCLK);
    // The row is in the low word and the column in the high word, so row 2, column 0 is plain 2.
    EXPECT_EQ(owner.notices.back().lParam, 2);

    // Below the last row: row -1, column 0, and the selection is cleared.
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier,
                      QPoint(area.left() + 150, area.top() + 3 * row + 5));
    // Row -1 cut to 16 bits is 0xFFFF, and the high word is 0 although the pointer is over column
    // 1.
    EXPECT_EQ(owner.notices.back().lParam, 0xFFFF);
    EXPECT_EQ(list->GetSelectedRow(), -1);
}

TEST_F(MultilineListTest, ClickingAPartlyHiddenRowScrollsItIntoView)
{
    Fill(1, 30);
    const QRect area = list->ContentArea();
    const int row = Line() + 5;
    // The number of whole rows is also the zero-based index of the next one. A view of 185 with
    // rows of 20 holds rows 0 to 8, so row 9 is cut off.
    const int lastWhole = area.height() / row;  // the first row cut off at the bottom
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(area.left() + 5, area.bottom() - 1));
    EXPECT_EQ(list->GetSelectedRow(), lastWhole);
    // The list scrolls just far enough to bring the row's bottom edge to the bottom of the view:
    // 10 * 20 - 185 = 15 in that example.
    EXPECT_EQ(list->VerticalOffset(), (lastWhole + 1) * row - area.height());
    list->EnsureVisible(0);
    EXPECT_EQ(list->VerticalOffset(), 0);
}

TEST_F(MultilineListTest, SelectionColoursOnlyTheSelectedCell)
{
    Fill(2, 2);
    list->SetCell(1, 0, "x", RGB(0, 200, 0));
    list->m_crSelection = RGB(0, 0, 0);  // equal to the cells' text colour: text in the complement
    list->SetSelection(0, 0);
    const QImage image = Render();
    const QRect area = list->ContentArea();
    // The three samples lie near the top left corner of cell (0, 0), of its right neighbour and of
    // the cell below it.
    EXPECT_EQ(ToColorRef(image.pixelColor(area.left() + 3, area.top() + 4)), RGB(0, 0, 0));
    EXPECT_EQ(ToColorRef(image.pixelColor(area.left() + 103, area.top() + 4)), RGB(0, 200, 0));
    EXPECT_EQ(ToColorRef(image.pixelColor(area.left() + 3, area.top() + Line() + 10)), RGB(255, 255, 255));
    // Black text on the black selection would leave no light pixel here; the complement is white,
    // so some must be found.
    int light = 0;
    for (int x = area.left() + 2; x < area.left() + 98; ++x)
        for (int y = area.top() + 2; y < area.top() + Line() + 2; ++y)
            light += image.pixelColor(x, y).lightness() > 128;
    EXPECT_GT(light, 3);

    // Now the selection covers the whole row, and it wins over the background the second cell was
    // given.
    list->m_bRowSelect = TRUE;
    EXPECT_EQ(ToColorRef(Render().pixelColor(area.left() + 103, area.top() + 4)), RGB(0, 0, 0));
}

}  // namespace
