/*
 * Gives the primary screen's usable area, and a smaller one for corner windows that keeps clear of
 * the tray icon.
 */
#include "desktop/work_area.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

std::function<QRect()>& TrayIconPlace()
{
    static std::function<QRect()> place;
    return place;
}

}  // namespace

QRect PrimaryWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void SetTrayIconPlace(std::function<QRect()> place)
{
    TrayIconPlace() = std::move(place);
}

QRect CornerWorkArea()
{
    QRect area = PrimaryWorkArea();
    const QRect icon = TrayIconPlace() ? TrayIconPlace()() : QRect();
    if (icon.isEmpty() || !area.intersects(icon)) return area;
    // With area rows 0 to 1079 and an icon on rows 1050 to 1073, toBottom is 6; if that is the
    // smallest distance, the area then ends at row 1049. On a tie the bottom wins, then top, then
    // right.
    const int toBottom = area.bottom() - icon.bottom(), toTop = icon.top() - area.top();
    const int toRight = area.right() - icon.right(), toLeft = icon.left() - area.left();
    const int nearest = std::min({toBottom, toTop, toRight, toLeft});
    if (nearest == toBottom)
        area.setBottom(icon.top() - 1);
    else if (nearest == toTop)
        area.setTop(icon.bottom() + 1);
    else if (nearest == toRight)
        area.setRight(icon.left() - 1);
    else
        area.setLeft(icon.right() + 1);
    return area;
}
