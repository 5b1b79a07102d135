/*
 * Paints a horizontal header by hand and tracks the mouse to decide which section looks pressed.
 * The mouse handlers store the cursor in viewport coordinates, update the pressed or hot state and
 * ask for a paint. paintEvent then takes fresh skin colours, turns the stored cursor back into a
 * section and passes the sections that are not hidden to DrawHeaderItem. Clicking and resizing
 * stay with QHeaderView, whose handlers the overrides call. Measuring and drawing share
 * HeaderImage, m_font and kTextMargin, so a layout change has to be made in both.
 */
#include "controls/skinned_header.h"

#include "common/settings.h"
#include "controls/app_settings.h"
#include "controls/color_math.h"
#include "controls/frame_3d.h"
#include "controls/system_colors.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kTextMargin = 5;

QPixmap HeaderImage(const QVariant& decoration)
{
    // The exact type test leaves out values that could merely be converted, such as a QImage;
    // those end as a null pixmap.
    if (decoration.canConvert<QPixmap>() && decoration.typeId() == QMetaType::QPixmap)
        return decoration.value<QPixmap>();
    if (decoration.typeId() == QMetaType::QIcon) {
        const QIcon icon = decoration.value<QIcon>();
        const QList<QSize> sizes = icon.availableSizes();
        // An icon may list no fixed sizes, and then 16x16 is asked for.
        return icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first());
    }
    // A null pixmap is 0 wide, so the width sum in sectionSizeFromContents needs no test for it.
    return {};
}

}  // namespace

CSkinHeaderCtrl::CSkinHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent),
      m_font(QApplication::font("QMenu")),
      m_shadowColor(GetSysColor(COLOR_BTNSHADOW)),
      m_highlightColor(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_dcTextColor(GetSysColor(COLOR_BTNTEXT))
{
    // The base class measures with the widget's font, so it must be the one the painting uses.
    setFont(m_font);
    // Without tracking, moves arrive only while a button is held and the hot item would never
    // follow the mouse.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setSectionsClickable(true);
}

void CSkinHeaderCtrl::ApplySkinColors()
{
    const CSettings* settings = AppSettings();
    // Without settings the colours stay as they were, at first the defaults of the class.
    if (settings == nullptr) return;
    m_backgroundColor = settings->ChatBkColor1;
    m_background2Color = settings->ChatBkColor2;
    m_frameColor = settings->ChatMsgWndFrameClr;
    m_itemTextColor = settings->ChatFontColor;
}

QSize CSkinHeaderCtrl::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // With no sections the base class has no heading to measure, so the font gives the height: 14
    // pixels of text make 14 + 2 * 5 = 24.
    if (count() == 0) size.setHeight(QFontMetrics(m_font).height() + 2 * kTextMargin);
    return size;
}

QSize CSkinHeaderCtrl::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (model() == nullptr) return size;
    const QPixmap image = HeaderImage(model()->headerData(logicalIndex, orientation(), Qt::DecorationRole));
    const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    // The 3D frame takes a pixel on each side.
    const int painted = image.width() + QFontMetrics(m_font).horizontalAdvance(text) + 2 * kTextMargin + 2;
    // The base width is the lower limit. A 16-pixel image with 40 pixels of text needs 16 + 40 +
    // 10 + 2 = 68.
    size.setWidth(std::max(size.width(), painted));
    return size;
}

QRect CSkinHeaderCtrl::ItemRect(int item) const
{
    // The position includes the scroll offset, so the left edge can be negative in a scrolled
    // list.
    return QRect(sectionViewportPosition(item), 0, sectionSize(item), viewport()->height());
}

int CSkinHeaderCtrl::ItemAt(const QPoint& point) const
{
    // This also covers the initial cursor (-1, -1) and a cursor dragged out of the header.
    if (!viewport()->rect().contains(point)) return -1;
    for (int item = 0; item < count(); ++item)
        if (!isSectionHidden(item) && ItemRect(item).contains(point)) return item;
    return -1;
}

void CSkinHeaderCtrl::paintEvent(QPaintEvent*)
{
    // Reading the settings at each paint lets a skin change show without any notice to the header.
    ApplySkinColors();
    QPainter dc(viewport());
    dc.setFont(m_font);
    dc.setPen(ToQColor(m_dcTextColor));
    dc.fillRect(viewport()->rect(), ToQColor(m_backgroundColor));

    const int cursorItem = ItemAt(m_cursor);
    int lastRight = 0;
    for (int item = 0; item < count(); ++item) {
        if (isSectionHidden(item)) continue;
        const QRect rect = ItemRect(item);
        // Saving and restoring keeps the clip, pen and brush of one item from reaching the next.
        dc.save();
        dc.setClipRect(rect);
        // All three must hold: the button is down, it went down on this item, and the cursor is
        // still over it.
        const BOOL pressed = m_bMouseDown && item == m_nPressedItem && cursorItem == item;
        DrawHeaderItem(dc, item, rect, pressed, item == m_nHotItem);
        dc.restore();
        // The loop runs in logical order, so after sections were moved the last one visited need
        // not be the rightmost. Left plus width is the first free x, one more than QRect::right().
        lastRight = std::max(lastRight, rect.left() + rect.width());
    }
    // The strip is one pixel wider than the free space, which puts its right edge outside the
    // viewport: sections ending at 300 in a 400-pixel viewport give x 300 to 400, and 399 is the
    // last visible one.
    const QRect rest(lastRight, 0, viewport()->width() + 1 - lastRight, viewport()->height());
    if (rest.width() > 0) DrawHeaderItem(dc, -1, rest, FALSE, FALSE);
}

void CSkinHeaderCtrl::DrawHeaderItem(QPainter& dc, int item, const QRect& rect, BOOL pressed, BOOL)
{
    QRect content = rect;
    if (pressed) {
        dc.setPen(ToQColor(m_shadowColor));
        dc.setBrush(Qt::NoBrush);
        // drawRect covers one pixel more than the width and height given, hence the smaller
        // rectangle. Shifting the content by one pixel makes the item look pushed in.
        dc.drawRect(rect.adjusted(0, 0, -1, -1));
        content.adjust(1, 1, 0, 0);
    } else {
        Draw3dRect(dc, rect, m_highlightColor, m_shadowColor);
    }
    if (item < 0 || model() == nullptr || item >= count()) return;

    // The fill stops one column short on the right, which keeps the frame line there as the
    // divider between sections.
    dc.fillRect(content.adjusted(0, 0, -1, 0), ToQColor(m_backgroundColor));

    const QPixmap image = HeaderImage(model()->headerData(item, orientation(), Qt::DecorationRole));
    if (!image.isNull()) {
        dc.drawPixmap(content.left() + 1, content.top() + (content.height() - image.height()) / 2, image);
        // The text margin is added to this new left edge: with content at 0, a 16-pixel image
        // covers x 1 to 16 and the text starts at 21.
        content.setLeft(content.left() + image.width());
    }

    const QVariant text = model()->headerData(item, orientation(), Qt::DisplayRole);
    if (!text.isValid()) return;
    // A model without an alignment yields 0, which falls through to left; centring wins when
    // several horizontal flags are set.
    const Qt::Alignment format(model()->headerData(item, orientation(), Qt::TextAlignmentRole).toInt());
    Qt::Alignment align = Qt::AlignLeft;
    if (format & Qt::AlignHCenter)
        align = Qt::AlignHCenter;
    else if (format & Qt::AlignRight)
        align = Qt::AlignRight;
    const QRect textRect = content.adjusted(kTextMargin, 0, -kTextMargin, 0);
    const QString shown = dc.fontMetrics().elidedText(text.toString(), Qt::ElideRight, textRect.width());
    dc.setPen(ToQColor(m_itemTextColor));
    dc.drawText(textRect, align | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void CSkinHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    m_cursor = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        m_bMouseDown = TRUE;
        m_nPressedItem = ItemAt(m_cursor);
    }
    QHeaderView::mousePressEvent(event);
    viewport()->update();
}

void CSkinHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    m_cursor = event->position().toPoint();
    // m_nPressedItem keeps its value, since the cleared flag alone ends the pressed look.
    if (event->button() == Qt::LeftButton) m_bMouseDown = FALSE;
    QHeaderView::mouseReleaseEvent(event);
    viewport()->update();
}

void CSkinHeaderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    m_cursor = event->position().toPoint();
    QHeaderView::mouseMoveEvent(event);
    if (event->buttons() & Qt::LeftButton)
        viewport()->update();  // the pressed look follows the cursor on and off its item
    else
        SetHotItem(ItemAt(m_cursor));
}

void CSkinHeaderCtrl::leaveEvent(QEvent* event)
{
    QHeaderView::leaveEvent(event);
    m_nHotItem = -1;
    viewport()->repaint();
}

void CSkinHeaderCtrl::SetHotItem(int item)
{
    // Moves within one section end here, which spares an immediate repaint for each of them.
    if (item == m_nHotItem) return;
    m_nHotItem = item;
    viewport()->repaint();
}
