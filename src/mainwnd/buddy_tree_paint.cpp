// Painting of the buddy tree: background (bitmap, gradient or colour) and rows, all into one buffer,
// with the look read from the settings at every paint.
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/drawing_kit.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "net/buddy_identity.h"
#include "net/local_address.h"
#include "platform/text_encoding.h"

#include <QScrollBar>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace {

// Rows in the small-image tree are painted at this fixed step, 36 pixels for a double-height row,
// whatever height the control reports for them.
constexpr int kSmallRowStep = 18;
constexpr int kTallRow = 20;  // rows higher than this are double height
constexpr int kHeaderShift = 16;
constexpr COLORREF kClaimSignColour = 0x0000D0;  // red (0x00BBGGRR)

// Compared with the TreeBkStyle setting. kSystemDrawn never reaches PaintBackground, because
// paintEvent leaves before that; a number outside this list draws no background.
enum BackgroundStyle { kSystemDrawn = 0, kBitmap = 1, kGradient = 2, kPlainColour = 3 };

// A row or line in the system's rectangle convention: right and bottom lie just outside.
struct RowBox {
    int left, top, right, bottom;
};

// The text stays in GBK and the caller converts it for drawing. An unknown digit gives an empty
// string, which PaintBuddyLine skips just like an empty field. The address is held in network byte
// order, hence the ntohl.
std::string FieldText(const BuddyRecord* buddy, char digit)
{
    switch (digit) {
        case '1':
            return std::string(FixedFieldText(buddy->displayName));
        case '2':
            return std::string(FixedFieldText(buddy->userName));
        case '3':
            return std::string(FixedFieldText(buddy->hostName));
        case '4':
            return FormatIpAddress(ntohl(buddy->address));
        case '5':
            return std::string(FixedFieldText(buddy->peerGroup));
        case '6':
            return std::string(FixedFieldText(buddy->personalText));
        default:
            return {};
    }
}

// The layout digits; blank (after leading blanks) means the default.
const char* LayoutOrDefault(const char* layout, const char* fallback)
{
    // Blanks are skipped only for the test: "  " yields the fallback, while " 13" comes back with
    // its blank, which PaintBuddyLine passes over as it does any character outside 1 to 6.
    if (layout == nullptr) return fallback;
    const char* start = layout;
    while (*start == ' ')
        ++start;
    return *start == 0 ? fallback : layout;
}

// A missing list or an index outside it draws nothing, so the row still shows its text. The limit
// lets the caller bound the index by something other than the list's own size; INT32_MAX leaves
// just the list's size to bound it.
void DrawIcon(QPainter& dc, const ImageList* images, int index, int size, int x, int y, int limit)
{
    if (images == nullptr || index < 0 || index >= limit || index >= images->size()) return;
    dc.drawPixmap(QRect(x, y, size, size), (*images)[index]);
}

}  // namespace

void CBuddyTreeCtrl::SetBackgroundResource(UINT id)
{
    m_background = LoadBitmapResource(id);
}

void CBuddyTreeCtrl::SetBackgroundFile(const std::string& path)
{
    // The path arrives as GBK bytes and must be converted for Qt. A file that is missing or cannot
    // be decoded leaves a null image.
    m_background = QImage(GbkToQString(path));
    if (m_background.isNull()) SetBackgroundResource(kBuiltInTreeBackground);
}

void CBuddyTreeCtrl::focusOutEvent(QFocusEvent*)
{
    // The selection keeps its look while the tree has no focus.
}

void CBuddyTreeCtrl::ReadDrawingState()
{
    const CSettings* s = m_pSettings;
    // Without settings the values already in m_draw stay in force, at first the defaults of
    // DrawingState.
    if (s == nullptr) return;
    m_draw.backgroundStyle = s->TreeBkStyle;
    m_draw.stretch = s->TreeBmpStretch != 0;
    m_draw.gradientMode = s->TreeGradMode;
    m_draw.gradient1 = s->TreeGradClr1;
    m_draw.gradient2 = s->TreeGradClr2;
    m_draw.fill = s->TreeFillClr;
    m_draw.selectionFrame = s->TreeSelFrameClr;
    m_draw.selectionFill = s->TreeSelFillClr;
    m_draw.nick = s->TreeNickClr;
    m_draw.host = s->TreeHostClr;
    m_draw.sign = s->TreeSignClr;
    m_draw.ip = s->TreeIPClr;
    m_draw.ownHeader = s->TreeTypeClr;
    m_draw.autoHeader = s->TreeObjectGroupClr;
    m_draw.user = s->TreeUserClr;
    m_draw.group = s->TreeGroupClr;
    m_draw.hideMemoHost = s->NoShowHostIfMemo;
}

void CBuddyTreeCtrl::paintEvent(QPaintEvent*)
{
    ReadDrawingState();
    QPainter target(viewport());
    if (m_draw.backgroundStyle == kSystemDrawn) {
        PaintPlain(target);
        return;
    }
    const QRect client = viewport()->rect();
    // The background moves with the rows: its origin follows the scroll position, and it covers the
    // whole content (the scroll range in item heights, plus a margin).
    const int top = ScrollTop();
    const QScrollBar* bar = verticalScrollBar();
    // Turns Qt's scroll range into one whose end includes the last page: a maximum of 30 with a
    // page of 10 gives 39, the last of 40 item heights. A bar with nothing to scroll gives 0, and
    // the height below then falls back on at least the viewport's.
    const int rangeMaximum = bar->maximum() > 0 ? bar->maximum() + bar->pageStep() - 1 : 0;
    const int originX = 0;
    // Scrolled down by 5 items of 18 pixels, the background starts at -90, so its pattern stays
    // aligned with the rows.
    const int originY = -GetItemHeight() * top;
    const int width = client.width();
    const int height = std::max((GetItemHeight() + 1) * (rangeMaximum + 2), client.height());

    CBufferedDC dc(target, client);
    // Buddy lines are measured and drawn with this font; headers set their own in PaintRow and put
    // this one back.
    dc.setFont(font());
    PaintBackground(dc, originX, originY, width, height);

    const int multiSelected = GetSelectedItemCount() > 1;
    // Running top of the next row in the small-image tree. It starts at the first visible row's
    // real top and grows by each painted height: a normal, a double and a normal row from 0 stand
    // at 0, 18 and 54. The rows must therefore be visited from top to bottom.
    int smallTop = 0;
    bool first = true;
    for (HTREEITEM item = GetFirstVisibleItem(); item != nullptr; item = GetNextVisibleItem(item)) {
        QRect rect;
        if (!GetItemRect(item, &rect, TRUE)) continue;
        if (first) smallTop = rect.top();
        first = false;
        const bool buddyRow = GetItemData(item) != 0;
        // QRect::bottom() is the last line inside, so the outside edge is computed from top and
        // height.
        RowBox box{rect.left(), rect.top(), client.width() - 1, rect.top() + rect.height()};
        const int rowHeight = box.bottom - box.top;
        if (HasLargeImages()) {
            // Lines up the icons: a header's 16-pixel icon is drawn 18 left of its box and a
            // buddy's 32-pixel one 34 left, so with this shift both begin 34 left of the label.
            if (!buddyRow) box.left -= kHeaderShift;
        } else {
            // Judged by the control's own row height, before the box is replaced by the fixed
            // steps. OnTreeClick gives the clicked row that double height.
            const bool tall = buddyRow && rowHeight > kTallRow;
            box.top = smallTop;
            box.bottom = smallTop + (tall ? 2 : 1) * kSmallRowStep;
            smallTop = box.bottom;
            // The large icon needs 34 pixels before the text instead of 18. Moving the box 16
            // right makes it begin where the small icons of the other rows do.
            if (tall) box.left += kHeaderShift;
        }
        // Back to QRect, whose corner points lie inside the rectangle, hence the two subtractions.
        PaintRow(dc, item, QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)),
                 multiSelected, originX);
    }
    // Drawn last so that the band lies over the rows. A one-pixel outline covers one column and
    // line more than its rectangle's size, so the rectangle is shrunk by one to stay within the
    // band.
    if (m_gesture.kind == Gesture::Band && m_gesture.banding) {
        dc.setPen(QPen(Qt::black, 1, Qt::DotLine));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(m_gesture.band.adjusted(0, 0, -1, -1));
    }
}

void CBuddyTreeCtrl::PaintBackground(QPainter& dc, int originX, int originY, int width, int height)
{
    const QRect content(originX, originY, width, height);
    switch (m_draw.backgroundStyle) {
        case kBitmap:
            // Without a usable picture the bitmap style falls through to the gradient.
            if (!m_background.isNull()) {
                if (m_draw.stretch) {
                    dc.drawImage(content, m_background);
                    return;
                }
                const int bw = m_background.width(), bh = m_background.height();
                // The inclusive bounds add a tile for the remainder: a height of 500 with tiles of
                // 200 gives rows 0 to 2. The divisors are not zero, since a null image was ruled
                // out above.
                for (int row = 0; row <= height / bh; ++row)
                    for (int column = 0; column <= width / bw; ++column)
                        dc.drawImage(originX + column * bw, originY + row * bh, m_background);
                return;
            }
            [[fallthrough]];
        case kGradient:
            if (m_draw.gradientMode == GRADIENT_HORIZONTAL) {
                GradientFillRect(dc, content, GRADIENT_HORIZONTAL, m_draw.gradient1, m_draw.gradient2);
            } else if (m_draw.gradientMode == GRADIENT_CENTRE) {
                // The centred gradient is fitted to the viewport and stays put while the rows
                // scroll; the other two span the whole content and move with it. An unknown mode
                // is drawn as vertical.
                dc.save();
                dc.setClipRect(viewport()->rect());
                GradientFillRect(dc, viewport()->rect(), GRADIENT_CENTRE, m_draw.gradient1, m_draw.gradient2);
                dc.restore();
            } else {
                GradientFillRect(dc, content, GRADIENT_VERTICAL, m_draw.gradient1, m_draw.gradient2);
            }
            return;
        case kPlainColour:
            dc.fillRect(viewport()->rect(), ToQColor(m_draw.fill));
            return;
        default:
            return;
    }
}

void CBuddyTreeCtrl::PaintRow(QPainter& dc, HTREEITEM item, QRect rect, int multiSelected, int originX)
{
    const auto* buddy = reinterpret_cast<const BuddyRecord*>(GetItemData(item));
    const int height = rect.height();
    const int clientRight = viewport()->width() - 1;  // just outside the row, as the frame's right line

    // While several rows are selected, a selected header is drawn without the frame, and only
    // buddy rows show as selected.
    if (item->selected && (buddy != nullptr || !multiSelected)) {
        const QRect box(QPoint(rect.left() + originX, rect.top()),
                        QPoint(clientRight - 1, rect.bottom() - 1));
        dc.fillRect(box, ToQColor(m_draw.selectionFill));
        CPenSelector pen(dc, m_draw.selectionFrame);
        dc.drawLine(box.topLeft(), box.topRight());
        dc.drawLine(box.topRight(), box.bottomRight());
        dc.drawLine(box.bottomRight(), box.bottomLeft());
        dc.drawLine(box.bottomLeft(), box.topLeft());
    }

    const ImageList* small = AppHeadImages(FALSE);
    const ImageList* large = AppHeadImages(TRUE);
    const int smallCount = small != nullptr ? static_cast<int>(small->size()) : 0;
    const int image = item->image;
    // The large-image tree takes header icons from the small head list, and a double-height row in
    // the small-image tree takes its icon from the large one. Other rows use the tree's own list
    // at the size their height allows. The offsets 18 and 34 are the icon width plus a gap of 2.
    if (buddy == nullptr && HasLargeImages())
        DrawIcon(dc, small, image, 16, rect.left() - 18, rect.top() + 1, smallCount);
    else if (buddy != nullptr && !HasLargeImages() && height > kTallRow)
        DrawIcon(dc, large, image, 32, rect.left() - 34, rect.top() + 1, smallCount);
    else if (height > kTallRow)
        DrawIcon(dc, GetImageList(), image, 32, rect.left() - 34, rect.top() + 1, INT32_MAX);
    else
        DrawIcon(dc, GetImageList(), image, 16, rect.left() - 18, rect.top() + 1, INT32_MAX);

    // The text box: one pixel in at top and bottom; right and bottom lie just outside.
    const int left = rect.left(), top = rect.top() + 1, bottom = rect.bottom(), right = rect.right() + 1;
    if (buddy == nullptr) {
        // The header's font and pen must not carry over to the buddy rows painted after it, which
        // rely on the font set in paintEvent.
        dc.save();
        dc.setFont(UiFont(12, item->bold ? FW_BOLD : FW_NORMAL));
        dc.setPen(ToQColor(item->bold ? m_draw.ownHeader : m_draw.autoHeader));
        dc.drawText(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                    GbkToQString(item->text));
        dc.restore();
        return;
    }
    const CSettings* s = m_pSettings;
    if (height > kTallRow) {
        // A 36-pixel row at 0 has its text box from 1 to 35, so mid is 18 and both lines get 17
        // pixels.
        const int mid = top + (bottom - top) / 2;
        PaintBuddyLine(dc, buddy, s != nullptr ? s->TreeStryleLargeIcon1_STR : nullptr, "13", left, top,
                       right, mid);
        PaintBuddyLine(dc, buddy, s != nullptr ? s->TreeStryleLargeIcon2_STR : nullptr, "64", left, mid,
                       right, bottom);
    } else {
        PaintBuddyLine(dc, buddy, s != nullptr ? s->TreeStryleSmallIcon_STR : nullptr, "1364", left, top,
                       right, bottom);
    }
}

void CBuddyTreeCtrl::PaintBuddyLine(QPainter& dc, const BuddyRecord* buddy, const char* layout,
                                    const char* fallback, int left, int top, int right, int bottom)
{
    // Indexed by digit minus '1', so the order must match the cases of FieldText. A further field
    // needs an entry here, a case there and a wider range check in the loop.
    const COLORREF colours[] = {m_draw.nick, m_draw.user, m_draw.host, m_draw.ip, m_draw.group, m_draw.sign};
    // The host is left out only when the setting asks for it, the buddy has a memo entry and a
    // memo nickname is stored under its identity.
    const bool hideHost = m_draw.hideMemoHost && m_pSettings != nullptr &&
                          HasMemoEntry(*buddy, *m_pSettings) &&
                          m_pSettings->memoNickNames.count(std::string(FixedFieldText(buddy->identity))) != 0;
    int x = left;
    bool firstField = true;
    bool named = false;
    for (const char* digit = LayoutOrDefault(layout, fallback); *digit != 0; ++digit) {
        if (*digit < '1' || *digit > '6') continue;
        const std::string text = FieldText(buddy, *digit);
        // Skipped fields leave firstField alone, so the first field actually drawn is the one
        // without brackets. Layout "613" with no personal text, name Anna and host PC7 gives
        // "Anna(PC7)".
        if (x >= right || text.empty()) continue;
        if (*digit == '3' && hideHost) continue;
        // Set only once the display name is really drawn. In a double-height row this ties the
        // count and the sign below to the line that holds the name.
        named = named || *digit == '1';
        const QString shown = GbkToQString(firstField ? text : "(" + text + ")");
        CPenSelector pen(dc, colours[*digit - '1']);
        const int width = dc.fontMetrics().horizontalAdvance(shown);
        const QRect measured(x, top, width, bottom - top);
        dc.drawText(measured, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                    shown);
        // QRect::right() would be one pixel short, so the next field's start is taken from left
        // plus width.
        x = measured.left() + width;
        firstField = false;
    }
    // Messages that wait unread in a hidden chat are counted after the name, so that the user sees
    // whose they are without opening the queue.
    const int waiting = named && m_pPanel != nullptr ? m_pPanel->WaitingMessages(*buddy) : 0;
    if (waiting > 0 && x < right) {
        const QString count = GbkToQString(" (" + std::to_string(waiting) + ")");
        CPenSelector pen(dc, kClaimSignColour);
        const int width = dc.fontMetrics().horizontalAdvance(count);
        dc.drawText(QRect(x, top, width, bottom - top),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, count);
        // Moves past the count so that the sign, if there is one, follows it instead of covering
        // it.
        x += width;
    }
    // A claimant of a marked identity carries its sign in red after its own name.
    const std::string sign = named && m_pSettings != nullptr ? ClaimSign(*buddy, *m_pSettings) : std::string();
    if (sign.empty() || x >= right) return;
    const QString shown = GbkToQString(" [" + sign + "]");
    CPenSelector pen(dc, kClaimSignColour);
    dc.drawText(QRect(x, top, dc.fontMetrics().horizontalAdvance(shown), bottom - top),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, shown);
}
