#pragma once
// The flat menu look for windows that carry the property "XPWndProp_MenuXP": a light icon column, a
// framed selection, a soft shadow beside and under popups, and mnemonics for the converted items.
// Other windows' menus are left alone. Qt has no message hook: an application event filter stands in
// for it and a proxy style (xp_menu_style.h) does the drawing.
#include "platform/win_types.h"

#include <QChar>
#include <QRect>
#include <QSize>

class QAction;
class QMenu;
class QObject;
class QPainter;
class QStyleOption;
class QWidget;

constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr LRESULT MNC_EXECUTE = 2;

class CMenuXP {
public:
    // Counted: the filter is installed by the first call and removed by the last uninstall.
    static QObject* InstallHook();
    static void UninstallHook();
    static QObject* HookHandle();

    static BOOL IsXPStyle(const QWidget* window);
    // With xpStyle, turns the popup's items into XP items (shared heights and widths in their data).
    static void InitMenuPopup(QWidget* window, QMenu* popup, BOOL xpStyle, BOOL systemMenu);
    static BOOL IsOwnerDrawn(const QMenu* menu);
    // The size of a converted item from its data.
    static QSize MeasureItem(const QAction* item);
    // FALSE for anything that is not a menu item of a converted menu (the caller then draws it).
    static BOOL DrawItem(const QStyleOption* request, QPainter* dc, const QWidget* owner);
    // MAKELRESULT(index, MNC_EXECUTE) for the item whose mnemonic is `ch`, else 0.
    static LRESULT OnMenuChar(const QMenu* menu, QChar ch, UINT flags);

    // A converted item's data: bits 0-7 height, 8-15 shortcut width, 16-31 caption width.
    static DWORD ItemData(const QAction* item);
    // Where the menu-bar item drawn open last lies on the screen (its popup joins it).
    static QRect& LastOpenBarItem();
};
