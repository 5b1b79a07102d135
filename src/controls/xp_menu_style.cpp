/*
 * Paints popup menus and menu bars as a Qt proxy style. CMenuXP is asked to measure and draw menu
 * items, while the panel, its frame, the shadows and the bar items are drawn here. Painting an
 * open bar item records its screen rectangle in CMenuXP::LastOpenBarItem, and a popup painted
 * afterwards reads it to join itself to that item. A menu's right and bottom contents margins are
 * the room for its shadow, so whoever sets them decides whether one is drawn. Requests not handled
 * here go on to QProxyStyle.
 */
#include "controls/xp_menu_style.h"

#include "controls/drawing_kit.h"
#include "controls/menu_xp.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

// Dynamic property of the menu holding a QPixmap, the picture the shadow darkens. Without it the
// shadow is computed from the window colour.
const char* const BACKGROUND_PROPERTY = "XPMenuBackground";

// The first item of the menu of the kind asked (separator or not), whose data stands for all of them.
const QAction* SampleItem(const QMenu* menu, bool separator)
{
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator() == separator) return action;
    }
    // A menu without an item of that kind gives null, and the caller then falls back to Qt's own
    // size.
    return nullptr;
}

// Works from the whole widget rectangle, not the option's: the panel is what remains after the
// right and bottom margins are taken off for the shadow.
void DrawPopupPanel(QPainter& dc, const QMenu* menu)
{
    const QMargins shadow = menu->contentsMargins();
    const QRect panel = menu->rect().adjusted(0, 0, -shadow.right(), -shadow.bottom());
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    dc.fillRect(panel, ToQColor(AdjustColor(face, 75, 0)));
    {
        CPenSelector pen(dc, GetSysColor(COLOR_3DDKSHADOW));
        CBrushSelector brush(dc, HOLLOW_BRUSH_COLOR);
        // QPainter's 1-pixel outline reaches one pixel past the given width and height, so a panel
        // 100 pixels wide needs a rectangle of 99 to keep its frame on pixels 0 to 99.
        dc.drawRect(panel.adjusted(0, 0, -1, -1));
    }

    // Join the popup to the menu-bar item that opened it.
    const QRect bar = CMenuXP::LastOpenBarItem();
    const QRect onScreen(menu->mapToGlobal(QPoint(0, 0)), panel.size());
    // A left edge of -65535 means there is no bar item to join. Otherwise the popup must start
    // directly below the item, give or take a pixel: with a bar bottom of 39, tops of 39 to 41
    // pass.
    if (bar.left() != -65535 && std::abs(onScreen.top() - (bar.bottom() + 1)) <= 1) {
        // The line covers the shared stretch less one pixel at each end, in the popup's
        // coordinates. A bar item from 100 to 159 over a popup starting at 100 gives 1 to 58,
        // which keeps the frame's corner pixels.
        const int left = std::max(bar.left(), onScreen.left()) + 1 - onScreen.left();
        const int right = std::min(bar.right(), onScreen.right()) - 1 - onScreen.left();
        CPenSelector pen(dc, AdjustColor(face, 20, 0));
        if (right >= left) dc.drawLine(left, 0, right, 0);
    }

    if (shadow.right() > 0 || shadow.bottom() > 0) {
        const QPixmap background = menu->property(BACKGROUND_PROPERTY).value<QPixmap>();
        const int s = XpMenuStyle::SHADOW;
        if (!background.isNull()) dc.drawPixmap(0, 0, background);
        // The two bands start SHADOW pixels in from the top and from the left, which sets the
        // shadow off from the panel. The bottom band is as wide as the panel though it starts
        // further right, so it also fills the corner below the right band.
        XpMenuStyle::DrawSoftShadow(
            dc, QRect(panel.right() + 1, panel.top() + s, shadow.right(), panel.height() - s), true,
            background, QPoint(0, 0), GetSysColor(COLOR_WINDOW));
        XpMenuStyle::DrawSoftShadow(
            dc, QRect(panel.left() + s, panel.bottom() + 1, panel.width(), shadow.bottom()), false,
            background, QPoint(0, 0), GetSysColor(COLOR_WINDOW));
    }
}

}  // namespace

// Built on the first call and parented to qApp, so the application must exist by then; its
// destruction deletes the style, and the pointer must not be used after that.
XpMenuStyle* XpMenuStyle::Instance()
{
    static XpMenuStyle* instance = [] {
        auto* style = new XpMenuStyle;
        style->setParent(qApp);
        return style;
    }();
    return instance;
}

// Works pixel by pixel and leaves the painter's pen changed, so callers select their own pen
// afterwards. Bands must stay thin, as the percentage would drop below zero at k = 19.
void XpMenuStyle::DrawSoftShadow(QPainter& dc, const QRect& band, bool vertical, const QPixmap& background,
                                 QPoint origin, COLORREF fallbackColour)
{
    if (band.isEmpty()) return;
    const QImage under = background.toImage().convertToFormat(QImage::Format_RGB32);
    const QColor fallback = ToQColor(fallbackColour);
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            const int k = vertical ? x - band.left() : y - band.top();
            const QPoint source = QPoint(x, y) - origin;
            // A null background makes a null image, for which no point is valid, so the whole band
            // then uses the fallback colour.
            const QColor base = under.valid(source) ? QColor(under.pixel(source)) : fallback;
            // For a band 4 pixels deep this gives 93, 88, 83 and 78 %: a channel value of 200
            // becomes 186, 176, 166 and 156.
            const int percent = 93 - 5 * k;
            dc.setPen(QColor(base.red() * percent / 100, base.green() * percent / 100,
                             base.blue() * percent / 100));
            dc.drawPoint(x, y);
        }
    }
}

int XpMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
        case PM_MenuPanelWidth:
            return 0;  // the panel primitive draws the frame itself, inside the shadow
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 2;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize XpMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const
{
    const auto* menu = qobject_cast<const QMenu*>(widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type == CT_MenuItem && item != nullptr && CMenuXP::IsOwnerDrawn(menu)) {
        // The style option carries no QAction, so the item being measured can't be looked up;
        // separators and ordinary items each take the size of their own sample.
        const QAction* sample = SampleItem(menu, item->menuItemType == QStyleOptionMenuItem::Separator);
        if (sample != nullptr) return CMenuXP::MeasureItem(sample);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void XpMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (menu != nullptr && element == PE_PanelMenu) {
        DrawPopupPanel(*painter, menu);
        return;
    }
    // The panel primitive has already drawn the frame; the base style's frame would go around the
    // whole widget, shadow included.
    if (menu != nullptr && element == PE_FrameMenu) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void XpMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    switch (element) {
        case CE_MenuItem:
            // A false result means CMenuXP did not draw the item, and the base style does it
            // instead.
            if (CMenuXP::DrawItem(option, painter, widget)) return;
            break;
        case CE_MenuEmptyArea:
            if (qobject_cast<const QMenu*>(widget) != nullptr) return;  // the panel covers it
            break;
        case CE_MenuBarEmptyArea:
            painter->fillRect(option->rect, ToQColor(face));
            return;
        case CE_MenuBarItem: {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item == nullptr) break;
            const QRect r = item->rect;
            painter->fillRect(r, ToQColor(face));
            if (item->state & State_Sunken) {
                // Shown open: a framed face 4 px short of the right edge, where a soft shadow falls.
                const QRect open = r.adjusted(0, 0, -SHADOW, 0);
                CPenSelector pen(*painter, GetSysColor(COLOR_3DDKSHADOW));
                CBrushSelector brush(*painter, AdjustColor(face, 20, 0));
                painter->drawRect(open.adjusted(0, 0, -1, -1));
                // No background is passed, so the shadow is shades of the bar's face colour. For
                // an item 60 pixels wide, the framed face takes pixels 0 to 55 and the shadow 56
                // to 59.
                DrawSoftShadow(*painter,
                               QRect(open.right() + 1, r.top() + SHADOW, SHADOW, r.height() - SHADOW), true,
                               QPixmap(), QPoint(), face);
                QRect onScreen(widget->mapToGlobal(open.topLeft()), open.size());
                if (qobject_cast<const QDialog*>(widget->window()) != nullptr) onScreen.translate(1, 0);
                // This is the rectangle DrawPopupPanel compares with the popup's position, so the
                // bar item has to be painted before the popup for the two to join.
                CMenuXP::LastOpenBarItem() = onScreen;
            }
            CPenSelector text(*painter, GetSysColor(COLOR_MENUTEXT));
            // Centred in the full item, not in the narrower open face, so the caption does not
            // move when the menu opens.
            painter->drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, item->text);
            return;
        }
        default:
            break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
