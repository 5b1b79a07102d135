/*
 * Paints labels as raised buttons and measures the room they need. paintEvent draws the frame,
 * sets clip and pen, then calls the virtual DrawContent; GetIdealSize goes through the virtual
 * CalcContentRect in the same way, so a derived class replaces only the content. The image version
 * uses LayoutContent for both measuring and drawing, which keeps the two in step.
 */
#include "controls/fo_custom_static.h"

#include "controls/artwork.h"
#include "controls/color_math.h"
#include "controls/frame_3d.h"
#include "controls/system_colors.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr QRect kReferenceRect(0, 0, 100, 100);

// A size placed inside an area along one axis by the flags (centre, far edge, else near edge).
int Place(int start, int length, int size, int flags, int centreFlag, int farFlag)
{
    // Centring wins when both flags are set. A size larger than the area stays at the near edge:
    // length 10 and size 20 give start, not start - 5.
    if (flags & centreFlag) return std::max(start, start + (length - size) / 2);
    // One pixel stays free at the far edge: start 0, length 100 and size 20 give 79, so the last
    // pixel used is 98 of 0 to 99.
    if (flags & farFlag) return start + length - size - 1;
    return start;
}

}  // namespace

CFOCustomStatic::CFOCustomStatic(QWidget* parent) : QLabel(parent) {}

QSize CFOCustomStatic::GetTextExtent(const QString& text) const
{
    if (text.isEmpty()) return {0, 0};
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

QRect CFOCustomStatic::CalcInnerRect(const QRect& rect) const
{
    return rect.adjusted(m_nMargin, m_nMargin, -m_nMargin, -m_nMargin);
}

QRect CFOCustomStatic::CalcContentRect(const QRect& rect, BOOL measure) const
{
    if (!measure) return CalcInnerRect(rect).adjusted(1, 1, -1, -1);
    const QSize extent = GetTextExtent(text());
    if (extent.isEmpty()) return {};
    // One pixel of air on each side: a text of 40 by 16 measures 42 by 18.
    return QRect(QPoint(0, 0), extent).adjusted(-1, -1, 1, 1);
}

QSize CFOCustomStatic::GetIdealSize() const
{
    // The reference size cancels out of the margins, leaving twice m_nMargin. With margin 4, a 40
    // by 16 text needs 42 + 1 + 8 = 51 by 18 + 1 + 8 = 27.
    const QRect inner = CalcInnerRect(kReferenceRect);
    const int marginX = inner.left() - kReferenceRect.left() + kReferenceRect.right() - inner.right();
    const int marginY = inner.top() - kReferenceRect.top() + kReferenceRect.bottom() - inner.bottom();
    const QRect content = CalcContentRect(kReferenceRect, TRUE);
    return {content.width() + 1 + marginX, content.height() + 1 + marginY};
}

void CFOCustomStatic::DrawText(QPainter& dc, int x, int y, const QString& text) const
{
    if (text.isEmpty()) return;
    dc.drawText(QRect(x, y, width(), height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void CFOCustomStatic::DrawContent(QPainter& dc, const QRect& rect) const
{
    const QSize extent = GetTextExtent(text());
    // Text wider than the rectangle gets a negative offset and is cut on both sides by the clip:
    // 40 in 30 starts 5 pixels to the left.
    DrawText(dc, rect.left() + (rect.width() - extent.width()) / 2,
             rect.top() + (rect.height() - extent.height()) / 2 - 1, text());
}

void CFOCustomStatic::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.setFont(font());
    const QRect client = rect();
    const QRect inner = CalcInnerRect(client);
    // The push-button frame; the content is clipped to its inside.
    dc.fillRect(client, ToQColor(GetSysColor(COLOR_BTNFACE)));
    Draw3dRect(dc, client, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    Draw3dRect(dc, client.adjusted(1, 1, -1, -1), GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
    // With a margin below 2 the inner rectangle would reach over the two frame lines, so the clip
    // is also held 2 pixels inside the client area.
    dc.setClipRect(client.adjusted(2, 2, -2, -2).intersected(inner));
    dc.setPen(ToQColor(GetSysColor(COLOR_BTNTEXT)));
    DrawContent(dc, inner);
}

CFOImageStatic::CFOImageStatic(QWidget* parent) : CFOCustomStatic(parent) {}

int CFOImageStatic::LoadImages(UINT bitmapId, int imageWidth, COLORREF transparent)
{
    const QImage bitmap = MaskedBitmap(LoadBitmapResource(bitmapId), transparent);
    if (bitmap.isNull()) return -1;
    const int width = imageWidth < 0 ? bitmap.width() : imageWidth;
    if (width <= 0) return -1;
    // New images are appended, so the count before the loop is the index of the first one.
    const int first = GetImageCount();
    // Only whole images are cut: a bitmap 50 wide at width 16 gives three, and the last 2 columns
    // are dropped.
    for (int x = 0; x + width <= bitmap.width(); x += width)
        m_images.push_back(QPixmap::fromImage(bitmap.copy(x, 0, width, bitmap.height())));
    update();
    return first;
}

void CFOImageStatic::LayoutContent(const QRect& rect, QRect& imageRect, QRect& textRect) const
{
    imageRect = textRect = rect;
    if (!m_images.isEmpty()) {
        int blockWidth = 0, blockHeight = 0;
        for (const QPixmap& image : m_images) {
            blockWidth += image.width() + m_nImageGap;
            blockHeight = std::max(blockHeight, image.height());
        }
        // The loop adds a gap after each image; the last one is taken off again. Three images 16
        // wide with gap 1 make 3 * 17 - 1 = 50.
        blockWidth -= m_nImageGap;
        const int x = Place(rect.left(), rect.width(), blockWidth, m_nImageAlign, kAlignHCentre, kAlignRight);
        const int y = Place(rect.top(), rect.height(), blockHeight, m_nImageAlign, kAlignVCentre, kAlignBottom);
        imageRect = QRect(x, y, blockWidth, blockHeight);
        // The text gets what is left on one side of the images: before a right-aligned block, else
        // after it. A block over columns 0 to 15 with gap 1 starts the text area at 17.
        if (m_nImageAlign & kAlignRight) {
            textRect.setRight(imageRect.left() - m_nTextGap - 1);
        } else {
            textRect.setLeft(imageRect.right() + 1 + m_nTextGap);
        }
    } else {
        imageRect = QRect();
    }
    const QSize extent = GetTextExtent(text());
    if (extent.isEmpty()) {
        // An empty rectangle tells DrawContent to draw no text and adds nothing to the measured
        // union.
        textRect = QRect();
        return;
    }
    const int x = Place(textRect.left(), textRect.width(), extent.width(), m_nTextAlign, kAlignHCentre, kAlignRight);
    const int y = Place(textRect.top(), textRect.height(), extent.height(), m_nTextAlign, kAlignVCentre, kAlignBottom);
    textRect = QRect(QPoint(x, y), extent);
}

QRect CFOImageStatic::CalcContentRect(const QRect& rect, BOOL measure) const
{
    if (!measure) return CFOCustomStatic::CalcContentRect(rect, FALSE);
    QRect imageRect, textRect;
    LayoutContent(rect, imageRect, textRect);
    // united ignores a null rectangle, so images alone or text alone measure as themselves.
    const QRect both = imageRect.united(textRect);
    if (both.isEmpty()) return {};
    // Moving the union to the origin drops its place in the reference rectangle; only its extent
    // counts.
    return both.translated(-both.topLeft()).adjusted(-1, -1, 1, 1);
}

void CFOImageStatic::DrawContent(QPainter& dc, const QRect& rect) const
{
    QRect imageRect, textRect;
    LayoutContent(rect, imageRect, textRect);
    if (!textRect.isEmpty()) DrawText(dc, textRect.left(), textRect.top(), text());
    int x = imageRect.left();
    for (const QPixmap& image : m_images) {
        dc.drawPixmap(x, imageRect.top(), image);
        // The same step as in LayoutContent's sum, so the row ends at the right edge of imageRect.
        x += image.width() + m_nImageGap;
    }
}
