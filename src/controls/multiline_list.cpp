/*
 * Lays out and paints a grid of word-wrapped text cells under a resizable header, with two scroll
 * bars of its own. Cells, columns and row heights sit in maps that hold just the entries set or
 * measured so far; absent cells and columns fall back to defaults. SetCell, SetColumnWidth and
 * SetFont drop the cached heights they affect before calling Refresh, which measures again and
 * lays out header and bars. Painting, hit testing and scrolling share the pixel offsets
 * m_nVScrollPos and m_nHScrollPos, and clicks go to the owner window as messages.
 */
#include "controls/multiline_list.h"

#include "controls/artwork.h"
#include "controls/color_math.h"
#include "controls/system_colors.h"
#include "controls/ui_fonts.h"
#include "desktop/widget_windows.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <optional>

namespace {

constexpr int DEFAULT_COLUMN_WIDTH = 100;
constexpr int CELL_INSET = 2;
constexpr int ROW_EXTRA = 5;  // text height + 5 = row height
constexpr int ICON_SIZE = 16;
constexpr int HORIZONTAL_LINE_STEP = 25;

// Fonts are measured on an image, as they are drawn into the back buffer, whatever the screen's DPI.
const QImage& MeasureDevice()
{
    static const QImage device(1, 1, QImage::Format_RGB32);
    return device;
}

// The nearest window object among the widget's ancestors: the owner of the notices.
HWND OwnerWindow(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (HWND window = WindowOfWidget(w)) return window;
    }
    return nullptr;
}

LPARAM MakeLong(int low, int high)
{
    // Both halves are cut to 16 bits: row 3 and column 2 give 0x00020003, and the miss (-1, 0)
    // gives 0x0000FFFF. Going through DWORD keeps bit 31 from spreading as a sign into a wider
    // LPARAM.
    return static_cast<LPARAM>(static_cast<DWORD>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}

UINT ScrollCodeOf(int action)
{
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return SB_LINEUP;
        case QAbstractSlider::SliderSingleStepAdd:
            return SB_LINEDOWN;
        case QAbstractSlider::SliderPageStepSub:
            return SB_PAGEUP;
        case QAbstractSlider::SliderPageStepAdd:
            return SB_PAGEDOWN;
        default:
            // Dragging and jumps to either end land here: Qt has already moved the slider
            // position, which the handlers take as the absolute offset.
            return SB_THUMBTRACK;
    }
}

// The new offset of a thumb or page request (a page down moves at most to the end); none otherwise.
std::optional<int> ThumbOrPageOffset(UINT code, int thumbPosition, int offset, int page, int restBelowView)
{
    switch (code) {
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            return thumbPosition;
        case SB_PAGEUP:
            return offset - page;
        case SB_PAGEDOWN:
            return offset + std::clamp(restBelowView, 0, page);
        default:
            return std::nullopt;
    }
}

}  // namespace

CMultilineList::CMultilineList(QWidget* parent, int controlId)
    : QFrame(parent),
      m_controlId(controlId),
      m_header(new QHeaderView(Qt::Horizontal, this)),
      m_vScroll(new QScrollBar(Qt::Vertical, this)),
      m_hScroll(new QScrollBar(Qt::Horizontal, this))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);

    m_cellFont = parent != nullptr ? parent->font() : font();
    m_headerFont = m_cellFont;
    SetFontWeight(m_headerFont, FW_BOLD);

    m_header->setModel(&m_headerModel);
    m_header->setFont(m_headerFont);
    m_header->setMinimumSectionSize(0);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    m_header->setStretchLastSection(false);
    m_header->setSectionsClickable(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    // QHeaderView gets its mouse events through its viewport, so the filter that looks for the end
    // of a drag sits there.
    m_header->viewport()->installEventFilter(this);
    connect(m_header, &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { OnHeaderTrack(column, width); });

    for (QScrollBar* bar : {m_vScroll, m_hScroll}) {
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
            const UINT code = ScrollCodeOf(action);
            if (bar == m_vScroll)
                OnVScroll(code, bar->sliderPosition());
            else
                OnHScroll(code, bar->sliderPosition());
            // At this point Qt has moved the slider position but not yet the value. The handler
            // may have refused or limited the move, so the list's own offset is written back for
            // the bar to settle on.
            bar->setSliderPosition(bar == m_vScroll ? m_nVScrollPos : m_nHScrollPos);
        });
    }
    PositionChildren();
    RecalcLayout();
}

CMultilineList::~CMultilineList() = default;

// ---- cells, columns and rows -------------------------------------------------------------------

CMultilineList::Column& CMultilineList::ColumnEntry(int column)
{
    return m_columns[column];
}

int CMultilineList::ColumnWidth(int column) const
{
    const auto it = m_columns.find(column);
    return it != m_columns.end() ? it->second.width : DEFAULT_COLUMN_WIDTH;
}

const CMultilineList::Cell& CMultilineList::CellAt(int column, int row) const
{
    // One shared blank cell stands for the cells never set, so callers get a valid reference
    // without the map growing.
    static const Cell empty;
    const auto it = m_cells.find({column, row});
    return it != m_cells.end() ? it->second : empty;
}

void CMultilineList::SetSize(int columns, int rows)
{
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    if (columns == m_nColumns && rows == m_nRows) return;
    if (columns < m_nColumns) {
        std::erase_if(m_cells, [&](const auto& entry) { return entry.first.first >= columns; });
        std::erase_if(m_columns, [&](const auto& entry) { return entry.first >= columns; });
        // The tallest text of a row may have stood in a dropped column, so the heights are
        // measured again. Dropping rows below leaves the other rows' heights valid.
        m_rowHeights.clear();
    }
    if (rows < m_nRows) {
        std::erase_if(m_cells, [&](const auto& entry) { return entry.first.second >= rows; });
        std::erase_if(m_rowHeights, [&](const auto& entry) { return entry.first >= rows; });
    }
    m_nColumns = columns;
    m_nRows = rows;
    Refresh();
}

void CMultilineList::GetSize(int& columns, int& rows) const
{
    columns = m_nColumns;
    rows = m_nRows;
}

void CMultilineList::SetColumnText(int column, const std::string& text)
{
    const auto it = m_columns.find(column);
    if (it != m_columns.end() && it->second.caption == text) return;
    ColumnEntry(column).caption = text;
    RecalcLayout();
}

void CMultilineList::SetColumnWidth(int column, int width)
{
    width = std::max(width, 0);
    const auto it = m_columns.find(column);
    if (it != m_columns.end() && it->second.width == width) return;
    ColumnEntry(column).width = width;
    m_rowHeights.clear();
    Refresh();
}

void CMultilineList::SetCell(int column, int row, const std::string& text, COLORREF background,
                             COLORREF textColour, UINT leftIcon, UINT rightIcon)
{
    const Cell cell{text, background, textColour, leftIcon, rightIcon};
    // CellAt answers with a blank cell for an absent one, so contains is needed to tell an unset
    // cell from one set to blank values.
    if (m_cells.contains({column, row}) && CellAt(column, row) == cell) return;
    m_cells[{column, row}] = cell;
    m_rowHeights.erase(row);
    Refresh();
}

std::string CMultilineList::GetCell(int column, int row, COLORREF* background, COLORREF* textColour) const
{
    const Cell& cell = CellAt(column, row);
    if (background != nullptr) *background = cell.background;
    if (textColour != nullptr) *textColour = cell.textColour;
    return cell.text;
}

void CMultilineList::SetSelection(int row, int column)
{
    if (row == m_nSelectedRow && column == m_nSelectedColumn) return;
    m_nSelectedRow = row;
    m_nSelectedColumn = column;
    // The selection changes colours and no sizes, so a repaint is enough. Row -1 matches no row
    // and thus clears the highlight.
    update();
}

void CMultilineList::SetFont(int height, BOOL bold)
{
    // Starting from the parent's font, not from m_cellFont, keeps earlier calls from adding up.
    // The sign of height is dropped, so -12 and 12 both mean 12 pixels, and 0 keeps the size as it
    // is.
    QFont font = parentWidget() != nullptr ? parentWidget()->font() : QFrame::font();
    if (height != 0) font.setPixelSize(std::abs(height));
    SetFontWeight(font, bold ? FW_BOLD : FW_NORMAL);
    if (font == m_cellFont) return;
    m_cellFont = font;
    // Row heights follow the cell font.
    m_rowHeights.clear();
    Refresh();
}

// ---- measuring ---------------------------------------------------------------------------------

int CMultilineList::TextFlags() const
{
    const int align = m_nTextAlign == 0   ? Qt::AlignLeft
                      : m_nTextAlign == 2 ? Qt::AlignRight
                                          : Qt::AlignHCenter;
    return align | Qt::AlignTop | Qt::TextWordWrap;
}

int CMultilineList::MeasureText(const Cell& cell, int columnWidth) const
{
    const QFontMetrics metrics(m_cellFont, &MeasureDevice());
    // The width is the column less 2 pixels on either side, 96 for a column of 100. The height of
    // 1 << 20 is just a bound too large to limit the wrapped text.
    const QRect bounds(0, 0, std::max(columnWidth - 2 * CELL_INSET, 0), 1 << 20);
    return metrics.boundingRect(bounds, TextFlags(), GbkToQString(cell.text)).height();
}

void CMultilineList::UpdateRowHeights()
{
    for (int row = 0; row < m_nRows; ++row) {
        // A missing entry is the sign that a row needs measuring, so callers ask for a fresh
        // height by erasing it.
        if (m_rowHeights.contains(row)) continue;
        int height = 0;
        for (int column = 0; column < m_nColumns; ++column) {
            // The extra 5 pixels match paintEvent, which puts 2 above the text and 3 below: a text
            // 14 high gives a row of 19.
            height = std::max(height, MeasureText(CellAt(column, row), ColumnWidth(column)) + ROW_EXTRA);
        }
        m_rowHeights[row] = height;
    }
}

int CMultilineList::RowHeight(int row)
{
    UpdateRowHeights();
    const auto it = m_rowHeights.find(row);
    return it != m_rowHeights.end() ? it->second : 0;
}

int CMultilineList::ContentHeight()
{
    UpdateRowHeights();
    int height = 0;
    for (int row = 0; row < m_nRows; ++row)
        height += m_rowHeights[row];
    return height;
}

int CMultilineList::ContentWidth() const
{
    int width = 0;
    for (int column = 0; column < m_nColumns; ++column)
        width += ColumnWidth(column);
    return width;
}

int CMultilineList::FirstVisibleRow()
{
    UpdateRowHeights();
    int bottom = 0;
    for (int row = 0; row < m_nRows; ++row) {
        bottom += m_rowHeights[row];
        // With rows of 20 pixels an offset of 25 gives row 1, and so does 20, where row 0 has just
        // left the view. An offset beyond the last row gives m_nRows.
        if (bottom > m_nVScrollPos) return row;
    }
    return m_nRows;
}

// ---- layout ------------------------------------------------------------------------------------

int CMultilineList::HeaderHeight() const
{
    return m_bHideHeader ? 0 : QFontMetrics(m_headerFont, &MeasureDevice()).height() + 6;
}

QRect CMultilineList::ContentArea() const
{
    QRect area = contentsRect();
    area.setTop(area.top() + HeaderHeight());
    // isHidden() is asked rather than isVisible(), which is also false for a bar while the list
    // itself is not on screen yet.
    if (!m_vScroll->isHidden()) area.setRight(area.right() - m_vScroll->width());
    if (!m_hScroll->isHidden()) area.setBottom(area.bottom() - m_hScroll->height());
    return area;
}

void CMultilineList::PositionChildren()
{
    const QRect client = contentsRect();
    const int barExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);

    m_header->setVisible(!m_bHideHeader);
    // The header slides left by the scroll offset and grows by the same amount, so its right end
    // stays at the edge: offset 30 in a client 300 wide gives a width of 330 starting 30 pixels to
    // the left.
    m_header->setGeometry(client.left() - m_nHScrollPos, client.top(), client.width() + m_nHScrollPos,
                          HeaderHeight());

    // The vertical bar starts a scroll-bar height below the top: the header's usual height.
    int barTop = client.top() + barExtent;
    if (m_bHideHeader) barTop -= QFontMetrics(m_headerFont, &MeasureDevice()).height() + 6;
    m_vScroll->setGeometry(client.right() + 1 - barExtent, barTop, barExtent, client.bottom() + 1 - barTop);
    const int hBarWidth = client.width() - (m_vScroll->isHidden() ? 0 : barExtent);
    m_hScroll->setGeometry(client.left(), client.bottom() + 1 - barExtent, hBarWidth, barExtent);
}

void CMultilineList::SyncHeader()
{
    // resizeSection emits sectionResized, which leads to OnHeaderTrack. Without this flag the sync
    // would be taken for a user's drag and would start a layout inside the layout.
    m_syncingHeader = true;
    const int items = m_headerModel.columnCount();
    if (items > m_nColumns) m_headerModel.removeColumns(m_nColumns, items - m_nColumns);
    for (int column = items; column < m_nColumns; ++column) {
        m_headerModel.insertColumn(column);
        m_headerModel.setHeaderData(column, Qt::Horizontal, QString());
        m_header->resizeSection(column, DEFAULT_COLUMN_WIDTH);
    }
    for (int column = 0; column < m_nColumns; ++column) {
        const auto it = m_columns.find(column);
        const QString caption = GbkToQString(it != m_columns.end() ? it->second.caption : " ");
        if (m_headerModel.headerData(column, Qt::Horizontal).toString() != caption)
            m_headerModel.setHeaderData(column, Qt::Horizontal, caption);
        if (m_header->sectionSize(column) != ColumnWidth(column))
            m_header->resizeSection(column, ColumnWidth(column));
    }
    m_syncingHeader = false;
}

// The vertical bar is settled before the horizontal one, because showing it narrows the content
// area into which the columns must fit.
void CMultilineList::RecalcLayout()
{
    SyncHeader();
    PositionChildren();

    m_nContentHeight = ContentHeight();
    m_nViewHeight = ContentArea().height();
    const bool needV = m_nContentHeight > m_nViewHeight;
    m_vScroll->setEnabled(needV);
    m_vScroll->setVisible(needV && m_bShowVScroll);
    if (needV) {
        // Content 500 high in a view of 200 gives offsets from 0 to 300. setValue does not emit
        // actionTriggered, so no scroll handler runs from here.
        m_vScroll->setRange(0, m_nContentHeight - m_nViewHeight);
        m_vScroll->setPageStep(m_nViewHeight);
        m_vScroll->setValue(m_nVScrollPos);
    }

    const int contentWidth = ContentWidth();
    const int viewWidth = ContentArea().width();
    const bool needH = contentWidth > viewWidth;
    m_hScroll->setEnabled(needH);
    m_hScroll->setVisible(needH && m_bShowHScroll);
    if (needH) {
        m_hScroll->setRange(0, contentWidth - viewWidth);
        m_hScroll->setPageStep(viewWidth);
        m_hScroll->setValue(m_nHScrollPos);
    }
    // Bars that appeared or went change the others' places and the view.
    PositionChildren();
    // Read again because the horizontal bar may have changed the area since the first reading;
    // EnsureVisible and OnVScroll rely on this value.
    m_nViewHeight = ContentArea().height();
}

void CMultilineList::Refresh()
{
    update();
    RecalcLayout();
}

void CMultilineList::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    PositionChildren();
    RecalcLayout();
}

// ---- painting ----------------------------------------------------------------------------------

void CMultilineList::paintEvent(QPaintEvent*)
{
    // A new QImage starts with undefined pixels, so only the content area, which is filled in full
    // below, may be copied to the screen.
    if (m_backBuffer.size() != size()) m_backBuffer = QImage(size(), QImage::Format_RGB32);
    UpdateRowHeights();
    const QRect area = ContentArea();
    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);
    const QPen gridPen(ToQColor(windowText), 1);
    const bool systemSelection = m_crSelection == SYSTEM_SELECTION_COLOUR;
    const COLORREF selectionFill = systemSelection ? GetSysColor(COLOR_HIGHLIGHT) : m_crSelection;
    // A selection colour of the caller's gets its inverse as text colour: RGB(0, 0, 128) leads to
    // RGB(255, 255, 127).
    const COLORREF selectionText = systemSelection
                                       ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                       : RGB(255 - GetRValue(m_crSelection), 255 - GetGValue(m_crSelection),
                                             255 - GetBValue(m_crSelection));
    {
        // The inner block ends this painter before the image is drawn to the screen.
        QPainter dc(&m_backBuffer);
        dc.setClipRect(area);
        dc.fillRect(area, ToQColor(GetSysColor(COLOR_WINDOW)));
        dc.setFont(m_cellFont);
        const int columnsLeft = area.left() - m_nHScrollPos;
        const int columnsRight = columnsLeft + ContentWidth();

        const int first = FirstVisibleRow();
        // Painting starts at the true top of the first visible row, which may lie above the area:
        // with rows of 20 and an offset of 25, row 1 starts 5 pixels above it and is clipped.
        int rowTop = area.top() - m_nVScrollPos;
        for (int row = 0; row < first; ++row)
            rowTop += m_rowHeights[row];
        for (int row = first; row < m_nRows && rowTop <= area.bottom(); ++row) {
            const int rowHeight = m_rowHeights[row];
            int rowBottom = rowTop;
            int x = columnsLeft;
            for (int column = 0; column < m_nColumns; ++column) {
                const int width = ColumnWidth(column);
                const Cell& cell = CellAt(column, row);
                const int textHeight = MeasureText(cell, width);
                const QRect text(x + CELL_INSET, rowTop + CELL_INSET, width - 2 * CELL_INSET, textHeight);
                const QRect fill(x, rowTop + 1, width, rowHeight);
                const bool selected = row == m_nSelectedRow && (m_bRowSelect || column == m_nSelectedColumn);
                COLORREF textColour = cell.textColour;
                if (selected) {
                    dc.fillRect(fill, ToQColor(selectionFill));
                    // Only text in the very colour of the selection fill is changed, as it would
                    // vanish; other text colours survive selection.
                    if (textColour == selectionFill) textColour = selectionText;
                } else {
                    dc.fillRect(fill, ToQColor(cell.background));
                }
                dc.setPen(ToQColor(textColour));
                dc.drawText(text, TextFlags(), GbkToQString(cell.text));
                if (cell.leftIcon != 0) dc.drawPixmap(text.topLeft(), LoadIconResource(cell.leftIcon));
                if (cell.rightIcon != 0)
                    dc.drawPixmap(text.right() + 1 - ICON_SIZE, text.top(), LoadIconResource(cell.rightIcon));
                // The row ends below its tallest text as measured just now, so while a header is
                // dragged the rows follow the new width although m_rowHeights still holds the old
                // heights.
                rowBottom = std::max(rowBottom, text.top() + textHeight + 3);
                x += width;
            }

            // Lines are drawn after the fills of the row, which would otherwise cover them.
            dc.setPen(gridPen);
            auto horizontal = [&](int y) {
                if (columnsRight > area.left()) dc.drawLine(area.left(), y, columnsRight - 1, y);
            };
            if (m_bRowBottomLines) horizontal(rowBottom + 1);
            if (row != first || m_bFirstRowTopLine) horizontal(rowTop + 1);
            x = columnsLeft;
            for (int column = 0; column < m_nColumns; ++column) {
                const int right = x + ColumnWidth(column);
                if (x >= area.left() && x <= area.right() && rowBottom > rowTop)
                    dc.drawLine(right, rowTop + 1, right, rowBottom);
                x = right;
            }
            rowTop = rowBottom;
        }
    }
    QPainter screen(this);
    screen.drawImage(area, m_backBuffer, area);
    drawFrame(&screen);
}

// ---- scrolling ---------------------------------------------------------------------------------

void CMultilineList::ApplyScroll(int& offset, int newOffset, bool allowed)
{
    if (allowed) offset = std::max(newOffset, 0);
    update();
    RecalcLayout();
}

void CMultilineList::OnVScroll(UINT code, int thumbPosition)
{
    m_nContentHeight = ContentHeight();
    const int page = ContentArea().height();
    const int offset = m_nVScrollPos;
    std::optional<int> next =
        ThumbOrPageOffset(code, thumbPosition, offset, page, m_nContentHeight - (offset + m_nViewHeight));
    if (code == SB_LINEUP) {
        const int above = std::max(FirstVisibleRow() - 1, 0);
        // A line step is a fifth of a row: 24 pixels give 4.8, cut to 4. Going up, the row above
        // the first visible one sets the step.
        next = offset - static_cast<int>(RowHeight(above) / 5.0f);
    } else if (code == SB_LINEDOWN) {
        const int first = FirstVisibleRow();
        int rest = 0;
        for (int row = first; row < m_nRows; ++row)
            rest += m_rowHeights[row];
        if (first >= m_nRows || rest <= m_nViewHeight) return;
        next = offset + static_cast<int>(RowHeight(first) / 5.0f);
    }
    if (!next) return;
    const int target = std::max(*next, 0);
    // A target past the end is refused and not cut back, with 2 pixels of tolerance: content 500
    // and view 200 allow targets up to 302.
    ApplyScroll(m_nVScrollPos, target, m_nContentHeight + 2 >= m_nViewHeight + target);
}

void CMultilineList::OnHScroll(UINT code, int thumbPosition)
{
    const int total = ContentWidth();
    const int page = ContentArea().width();
    const int offset = m_nHScrollPos;
    std::optional<int> next = ThumbOrPageOffset(code, thumbPosition, offset, page, total - (offset + page));
    if (code == SB_LINEUP) {
        next = offset - HORIZONTAL_LINE_STEP;
    } else if (code == SB_LINEDOWN) {
        if (total - offset <= page) return;
        next = offset + HORIZONTAL_LINE_STEP;
    }
    // ApplyScroll cuts a negative offset to 0: from 10, a step left asks for -15 and ends at 0.
    if (next) ApplyScroll(m_nHScrollPos, *next, true);
}

void CMultilineList::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    if (delta.y() == 0 && delta.x() != 0) return;  // a sideways wheel is not ours
    // Just the direction of the wheel counts: an event makes one line step, however large its
    // angle.
    OnVScroll(delta.y() >= 0 ? SB_LINEUP : SB_LINEDOWN);
    event->accept();
}

void CMultilineList::EnsureVisible(int row)
{
    if (row < 0 || row >= m_nRows) return;
    UpdateRowHeights();
    int top = 0;
    for (int r = 0; r < row; ++r)
        top += m_rowHeights[r];
    const int height = m_rowHeights[row];
    const int viewTop = m_nVScrollPos;
    const int viewBottom = viewTop + m_nViewHeight;
    if (top >= viewTop && top + height <= viewBottom) return;
    // A row below the view is brought to its bottom edge: top 300, height 20 and a view of 200
    // give an offset of 120. Rows above, or at least as tall as the view, go to the top edge.
    if (top >= viewTop && height < m_nViewHeight)
        m_nVScrollPos = top + height - m_nViewHeight;
    else
        m_nVScrollPos = top;
    Refresh();
}

void CMultilineList::ResetScroll()
{
    m_nVScrollPos = 0;
    m_nHScrollPos = 0;
    Refresh();
}

BOOL CMultilineList::IsScrollBarShown() const
{
    return m_nContentHeight > m_nViewHeight;
}

int CMultilineList::GetIdealHeight(int limit)
{
    const int bar = m_vScroll->isEnabled() ? m_vScroll->height() : 0;
    return std::min(HeaderHeight() + ContentHeight() + bar + 18, limit);
}

// ---- mouse and header --------------------------------------------------------------------------

std::pair<int, int> CMultilineList::HitTest(QPoint point)
{
    const QRect area = ContentArea();
    if (!area.contains(point)) return {-1, 0};
    UpdateRowHeights();
    // The point is turned into a position in the content: 10 pixels below the top with an offset
    // of 25 gives 35, which is in row 1 when rows are 20 high.
    const int y = point.y() - area.top() + m_nVScrollPos;
    int bottom = 0;
    int row = -1;
    for (int r = 0; r < m_nRows; ++r) {
        bottom += m_rowHeights[r];
        if (y < bottom) {
            row = r;
            break;
        }
    }
    if (row < 0) return {-1, 0};
    const int x = point.x() - area.left() + m_nHScrollPos;
    int right = 0;
    for (const auto& [column, entry] : m_columns) {
        right += entry.width;
        if (x < right) return {row, column};
    }
    return {row, m_nColumns};
}

void CMultilineList::Click(QPoint point, UINT notice)
{
    const auto [row, column] = HitTest(point);
    // The selection is stored before the notice goes out, so the owner's handler already finds the
    // new one. A miss clears the highlight and is still reported, with row -1.
    m_nSelectedRow = row;
    m_nSelectedColumn = column;
    Refresh();
    if (row >= 0) EnsureVisible(row);
    SendMessage(OwnerWindow(this), notice, static_cast<WPARAM>(m_controlId), MakeLong(row, column));
}

void CMultilineList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Click(event->position().toPoint(), WM_MULTILINE_LBUTTONDOWN);
    else if (event->button() == Qt::RightButton)
        Click(event->position().toPoint(), WM_MULTILINE_RBUTTONDOWN);
}

void CMultilineList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the first press of a double click to mousePressEvent, so the owner has been sent
    // WM_MULTILINE_LBUTTONDOWN before this notice.
    if (event->button() == Qt::LeftButton) Click(event->position().toPoint(), WM_MULTILINE_LBUTTONDBLCLK);
}

void CMultilineList::OnHeaderTrack(int column, int width)
{
    if (m_syncingHeader || column >= m_nColumns) return;
    ColumnEntry(column).width = width;
    // Cached row heights are kept during the drag; this flag has OnHeaderEndTrack drop them at the
    // end.
    m_headerDragged = true;
    Refresh();
}

void CMultilineList::OnHeaderEndTrack()
{
    // Mouse releases that follow no resize, such as a plain click on the header, change nothing.
    if (!m_headerDragged) return;
    m_headerDragged = false;
    m_rowHeights.clear();
    Refresh();
}

bool CMultilineList::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on in any case, because the header needs the release to end its own
    // drag.
    if (watched == m_header->viewport() && event->type() == QEvent::MouseButtonRelease) OnHeaderEndTrack();
    return QFrame::eventFilter(watched, event);
}
