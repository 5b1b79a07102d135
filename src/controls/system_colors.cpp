/*
 * Answers Windows colour indices from the Qt application palette, converting the chosen role to a
 * COLORREF. Several indices share one role, so they cannot differ on screen.
 */
#include "controls/system_colors.h"

#include "controls/color_math.h"

#include <QGuiApplication>
#include <QPalette>

COLORREF GetSysColor(int index)
{
    const QPalette palette = QGuiApplication::palette();
    // The Active group is fixed here, so the colours do not change when a window loses the focus.
    auto role = [&](QPalette::ColorRole r) { return ToColorRef(palette.color(QPalette::Active, r)); };
    switch (index) {
        case COLOR_BACKGROUND:
            return role(QPalette::Dark);
        case COLOR_ACTIVECAPTION:
            return role(QPalette::Highlight);
        // Menus and button faces take the same role and so have the same colour.
        case COLOR_MENU:
        case COLOR_BTNFACE:
            return role(QPalette::Button);
        case COLOR_WINDOW:
            return role(QPalette::Base);
        case COLOR_WINDOWFRAME:
            return role(QPalette::Shadow);
        case COLOR_MENUTEXT:
        case COLOR_WINDOWTEXT:
            return role(QPalette::WindowText);
        case COLOR_HIGHLIGHT:
            return role(QPalette::Highlight);
        case COLOR_HIGHLIGHTTEXT:
            return role(QPalette::HighlightedText);
        // This is the same role as COLOR_BACKGROUND: the edge shadow and the desktop colour are
        // equal.
        case COLOR_BTNSHADOW:
            return role(QPalette::Dark);
        // Grey text comes from the Disabled group, so it cannot use the helper, which reads Active
        // only.
        case COLOR_GRAYTEXT:
            return ToColorRef(palette.color(QPalette::Disabled, QPalette::WindowText));
        case COLOR_BTNTEXT:
            return role(QPalette::ButtonText);
        case COLOR_BTNHIGHLIGHT:
            return role(QPalette::Light);
        case COLOR_3DDKSHADOW:
            return role(QPalette::Shadow);
        case COLOR_3DLIGHT:
            return role(QPalette::Midlight);
        case COLOR_INFOTEXT:
            return role(QPalette::ToolTipText);
        case COLOR_INFOBK:
            return role(QPalette::ToolTipBase);
        // Black is also a valid answer, so a caller cannot tell an unknown index, such as 3, from
        // a black colour.
        default:
            return 0;
    }
}
