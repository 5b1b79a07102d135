/*
 * Shows an attached QMenu as a popup, turns the chosen action into a command id, and measures and
 * paints the items appended through it. AppendItem keeps a copy of each item and puts a widget
 * into the menu that calls back into MeasureItem and DrawItem, so the CIconMenu has to outlive
 * those widgets. The destructor deletes the attached menu unless Detach was called first.
 */
#include "controls/icon_menu.h"

#include "controls/color_math.h"
#include "controls/frame_3d.h"
#include "controls/system_colors.h"
#include "controls/ui_fonts.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"
#include "platform/window_messages.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QWidgetAction>

#include <algorithm>

namespace {

constexpr int LABEL_GAP = 2;
constexpr int LABEL_RIGHT_MARGIN = 15;

// One item of the menu that the icon menu measures and paints itself.
class IconMenuItemWidget : public QWidget {
public:
    IconMenuItemWidget(const CIconMenu& owner, const IconMenuItem& item, QAction* action, QMenu* menu)
        : QWidget(menu), m_owner(owner), m_item(item), m_action(action), m_menu(menu)
    {
        setMouseTracking(true);
        // Makes Qt send the HoverEnter and HoverLeave events on which event() repaints.
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return m_owner.MeasureItem(m_item); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(this);
        // Pointer, keyboard focus and the menu's active action each select the item, so mouse and
        // keyboard use look alike; a separator is never selected.
        const bool selected = m_item.commandId != ICON_MENU_SEPARATOR &&
                              (underMouse() || hasFocus() || m_menu->activeAction() == m_action);
        m_owner.DrawItem(dc, rect(), m_item, m_action, selected, pos());
    }
    bool event(QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::HoverEnter:
            case QEvent::HoverLeave:
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                update();
                break;
            default:
                break;
        }
        return QWidget::event(event);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        // A release on a separator or a disabled item does nothing and leaves the menu open.
        if (m_item.commandId == ICON_MENU_SEPARATOR || !m_action->isEnabled()) return;
        // Triggering before closing lets QMenu::triggered reach TrackPopupMenu while its
        // connection still exists.
        m_action->trigger();
        m_menu->close();
    }

private:
    const CIconMenu& m_owner;
    // Refers to the heap copy held in the owner's m_items, not to the caller's item.
    const IconMenuItem& m_item;
    QAction* m_action;
    QMenu* m_menu;
};

}  // namespace

int CommandIdOf(const QAction* action)
{
    // An action without data also gives 0, the value that stands for no command.
    return action != nullptr ? action->data().toInt() : 0;
}

CIconMenu::CIconMenu()
    : m_menuFont(QApplication::font("QMenu")),
      m_crMenuText(GetSysColor(COLOR_MENUTEXT)),
      m_crHighlight(GetSysColor(COLOR_HIGHLIGHT)),
      m_crMenu(GetSysColor(COLOR_MENU)),
      m_crBtnHighlight(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_crBtnShadow(GetSysColor(COLOR_BTNSHADOW)),
      m_crGrayText(GetSysColor(COLOR_GRAYTEXT))
{
    m_boldFont = m_menuFont;
    SetFontWeight(m_boldFont, FW_BOLD);
}

CIconMenu::~CIconMenu()
{
    // The menu goes while m_items and m_icons still exist, because its item widgets refer to this
    // object and its items. If the menu was already destroyed elsewhere the QPointer is null and
    // the delete does nothing.
    delete m_menu.data();
}

BOOL CIconMenu::Attach(QMenu* menu)
{
    // A second menu is refused until Detach, so the held one is not dropped without an owner.
    if (m_menu != nullptr || menu == nullptr) return FALSE;
    m_menu = menu;
    return TRUE;
}

QMenu* CIconMenu::Detach()
{
    QMenu* menu = m_menu;
    m_menu = nullptr;
    return menu;
}

int CIconMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner)
{
    if (m_menu == nullptr) return 0;
    QAction* chosen = nullptr;
    // Item widgets trigger their action themselves, in which case exec can return null. The signal
    // catches that choice, and exec's own result is the fallback when no signal came.
    const auto connection = QObject::connect(m_menu, &QMenu::triggered, [&](QAction* a) { chosen = a; });
    QAction* returned = m_menu->exec(QPoint(x, y));
    QObject::disconnect(connection);
    if (chosen == nullptr) chosen = returned;
    const int command = CommandIdOf(chosen);
    if (flags & TPM_RETURNCMD) return command;
    // Nothing is posted for command 0. The TRUE returned below therefore says only that the menu
    // was shown, not that something was chosen.
    if (command != 0) PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(command), 0);
    return TRUE;
}

UINT TrackChatMenu(QMenu* menu, const QPoint& at)
{
    CIconMenu popup;
    if (!popup.Attach(menu)) return 0;
    const int command = popup.TrackPopupMenu(TPM_RETURNCMD, at.x(), at.y(), nullptr);
    // Without this the destructor of the local popup would delete the caller's menu.
    popup.Detach();
    return static_cast<UINT>(command);
}

int CIconMenu::AddIcon(const QPixmap& icon)
{
    // Every icon is stretched to the cell size whatever its proportions, so a 32 x 20 picture
    // becomes 16 x 16 and DrawItem can rely on one size.
    m_icons.push_back(
        icon.scaled(m_iconWidth, m_iconHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return static_cast<int>(m_icons.size()) - 1;
}

QAction* CIconMenu::AppendItem(const IconMenuItem& item)
{
    if (m_menu == nullptr) return nullptr;
    // Each item is allocated on its own so that its address stays the same when the vector grows;
    // the item widget keeps a reference to it.
    m_items.push_back(std::make_unique<IconMenuItem>(item));
    auto* action = new QWidgetAction(m_menu);
    action->setData(item.commandId);
    action->setText(GbkToQString(item.label));
    action->setDefaultWidget(new IconMenuItemWidget(*this, *m_items.back(), action, m_menu));
    m_menu->addAction(action);
    return action;
}

const QFont& CIconMenu::ItemFont(bool isDefault) const
{
    return isDefault ? m_boldFont : m_menuFont;
}

QSize CIconMenu::MeasureItem(const IconMenuItem& item) const
{
    QSize size;
    if (item.commandId == ICON_MENU_SEPARATOR) {
        size = QSize(10, 6);
    } else if (item.label.empty()) {
        size = QSize(100, m_iconHeight + 5);
    } else {
        const QFontMetrics metrics(m_menuFont);
        const QSize text = metrics.size(Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextShowMnemonic,
                                        GbkToQString(item.label));
        // The row is at least 5 pixels higher than the icon. With 16-pixel icons and a text of 60
        // x 15, the height is 21 and the width 60 + 17 + 21 = 98. The 17 equals LABEL_GAP plus
        // LABEL_RIGHT_MARGIN, and the 21 is the icon column, so DrawItem is left with exactly 60
        // pixels for the text.
        const int height = std::max(m_iconHeight + 5, text.height());
        size = QSize(text.width() + 17 + std::max(height, m_iconWidth), height);
    }
    // DrawItem moves the content right by the same width, so every item, separators included, has
    // to reserve it.
    if (!m_sideBitmap.isNull()) size.rwidth() += m_sideBitmap.width();
    return size;
}

void CIconMenu::DrawItem(QPainter& dc, const QRect& rect, const IconMenuItem& item, const QAction* action,
                         bool selected, QPoint offsetInMenu) const
{
    dc.save();
    QRect area = rect;
    if (!m_sideBitmap.isNull()) {
        // The side bitmap's bottom rows line up with the bottom of the menu.
        const int menuHeight = m_menu != nullptr ? m_menu->height() : rect.height();
        // Each item draws the whole bitmap shifted into its own coordinates, and the slices join
        // up down the menu. In a menu 200 high, a bitmap 150 high starts at 200 - 150 - 60 = -10
        // for the item at y 60, so its first 10 rows fall above that item.
        const int top = menuHeight - m_sideBitmap.height() - offsetInMenu.y();
        dc.drawPixmap(-offsetInMenu.x(), top, m_sideBitmap);
        area.setLeft(area.left() + m_sideBitmap.width());
    }

    if (item.commandId == ICON_MENU_SEPARATOR) {
        dc.setPen(ToQColor(m_crBtnShadow));
        dc.drawLine(area.left() + 2, area.top() + 2, area.right() - 2, area.top() + 2);
        dc.setPen(ToQColor(m_crBtnHighlight));
        dc.drawLine(area.left() + 2, area.top() + 3, area.right() - 2, area.top() + 3);
        dc.restore();
        return;
    }

    const bool enabled = action == nullptr || action->isEnabled();
    const bool checked = action != nullptr && action->isChecked();
    const bool isDefault = action != nullptr && m_menu != nullptr && m_menu->defaultAction() == action;
    const bool hasIcon = item.imageIndex >= 0 && item.imageIndex < static_cast<int>(m_icons.size());
    // Has to match the column width that MeasureItem reserves.
    const int iconColumn = std::max(area.height(), m_iconWidth);
    dc.setFont(ItemFont(isDefault));

    QRect face = area;
    // With an icon or a check the face starts right of the icon column, so the selection frame
    // leaves that column out; otherwise it spans the whole item.
    if (hasIcon || checked) face.setLeft(area.left() + iconColumn);
    COLORREF textColour = m_crMenuText;
    if (selected) {
        Draw3dRect(dc, face, m_crBtnShadow, m_crBtnHighlight);
        textColour = m_crHighlight;
    } else {
        dc.fillRect(face, ToQColor(m_crMenu));
    }

    if (hasIcon) {
        const QRect cell(area.left() + (iconColumn - m_iconWidth) / 2,
                         area.top() + (area.height() - m_iconHeight) / 2, m_iconWidth, m_iconHeight);
        const QRect frame = cell.adjusted(-1, -1, 1, 1);
        // Only a selected and enabled item gets a visible frame around its icon; otherwise the
        // frame takes the menu colour and blends in.
        if (selected && enabled)
            Draw3dRect(dc, frame, m_crBtnHighlight, m_crBtnShadow);
        else
            Draw3dRect(dc, frame, m_crMenu, m_crMenu);
        const QPixmap& icon = m_icons[item.imageIndex];
        dc.drawPixmap(cell.topLeft(), enabled ? icon : QIcon(icon).pixmap(icon.size(), QIcon::Disabled));
    }

    const QString caption = GbkToQString(item.label);
    // Only the first tab splits the caption: "Open\tCtrl+O" gives the label "Open" and the
    // right-aligned shortcut "Ctrl+O".
    const qsizetype tab = caption.indexOf(QLatin1Char('\t'));
    const QString label = tab < 0 ? caption : caption.left(tab);
    const QString shortcut = tab < 0 ? QString() : caption.mid(tab + 1);
    const QRect text(area.left() + iconColumn + LABEL_GAP, area.top(),
                     area.width() - iconColumn - LABEL_GAP - LABEL_RIGHT_MARGIN, area.height());
    auto drawText = [&](const QRect& r, COLORREF colour) {
        const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        dc.setPen(ToQColor(colour));
        dc.drawText(r, flags | Qt::AlignLeft, label);
        if (!shortcut.isEmpty()) dc.drawText(r, flags | Qt::AlignRight, shortcut);
    };
    // A disabled item gets its highlight-coloured copy first so that the grey text lies on top of
    // it. When it is selected as well, the text is drawn once, in the menu colour.
    if (!enabled && !selected) {
        drawText(text.adjusted(1, 1, -1, -1), m_crBtnHighlight);
        drawText(text, m_crGrayText);
    } else {
        drawText(text, enabled ? textColour : m_crMenu);
    }
    dc.restore();
}
