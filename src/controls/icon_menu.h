#pragma once
// The menu object of the chat windows' context and drop-down menus: it attaches to a loaded menu,
// shows it at a point and hands the chosen command to the owner window. Items added through it are
// drawn by it: a 16 x 16 icon column, the label (a tab separates the shortcut text), a bold default
// item, an optional side bitmap and separators.
#include "platform/win_types.h"

#include <QFont>
#include <QPixmap>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPainter;
class QPoint;

constexpr UINT TPM_RETURNCMD = 0x0100;   // TrackPopupMenu returns the command instead of sending it
constexpr int ICON_MENU_SEPARATOR = -3;  // the command id of a separator item

// A menu action's command id is its data(); plain string items of loaded menus carry it there too.
int CommandIdOf(const QAction* action);

// Shows a loaded menu with its top-left corner at the screen point, as the chat windows show their
// context and drop-down menus: an icon menu holds it for the popup only, so it stays the caller's.
// Returns the chosen command id, 0 for none.
UINT TrackChatMenu(QMenu* menu, const QPoint& at);

struct IconMenuItem {
    int imageIndex = -1;  // into the icon list; -1 none
    int commandId = 0;    // ICON_MENU_SEPARATOR for a separator
    std::string label;    // GBK; "label\tshortcut"
};

class CIconMenu {
public:
    CIconMenu();
    ~CIconMenu();  // deletes the menu it still holds (none after Detach)
    CIconMenu(const CIconMenu&) = delete;
    CIconMenu& operator=(const CIconMenu&) = delete;

    BOOL Attach(QMenu* menu);
    QMenu* Detach();
    QMenu* GetMenu() const { return m_menu; }

    // Shows the menu with its top-left corner at the screen point (x, y) until it closes. The chosen
    // command is posted to owner as WM_COMMAND, or returned with TPM_RETURNCMD (0 for none).
    int TrackPopupMenu(UINT flags, int x, int y, HWND owner);

    // The icon list (16 x 16); returns the new image's index.
    int AddIcon(const QPixmap& icon);
    // Appends an item drawn by this object to the attached menu; null without a menu.
    QAction* AppendItem(const IconMenuItem& item);
    void SetSideBitmap(const QPixmap& bitmap) { m_sideBitmap = bitmap; }

    QSize MeasureItem(const IconMenuItem& item) const;
    // Paints one item of the attached menu into its rectangle (widget coordinates of the item, which
    // lies at `offsetInMenu` inside the menu).
    void DrawItem(QPainter& dc, const QRect& rect, const IconMenuItem& item, const QAction* action,
                  bool selected, QPoint offsetInMenu) const;

private:
    const QFont& ItemFont(bool isDefault) const;

    QPointer<QMenu> m_menu;
    QFont m_menuFont;
    QFont m_boldFont;
    int m_iconWidth = 16;
    int m_iconHeight = 16;
    std::vector<QPixmap> m_icons;
    COLORREF m_crMenuText, m_crHighlight, m_crMenu, m_crBtnHighlight, m_crBtnShadow, m_crGrayText;
    std::vector<std::unique_ptr<IconMenuItem>> m_items;
    QPixmap m_sideBitmap;
};
