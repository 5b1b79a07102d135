/*
 * Gives popup menus an XP look by switching them to XpMenuStyle and painting their items here. A
 * popup gets the look either from the application-wide event filter, when it shows while a marked
 * window is active, or from InitMenuPopup, which also stores each item's measured size as a packed
 * number. That number marks a menu as owner-drawn: DrawItem and the key handling leave a menu
 * alone when its first item has none. InstallHook and UninstallHook are counted, so calls have to
 * be paired.
 */
#include "controls/menu_xp.h"

#include "controls/drawing_kit.h"
#include "controls/xp_menu_style.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace {

const char* const MARK_PROPERTY = "XPWndProp_MenuXP";
const char* const OLD_STYLE_PROPERTY = "XPWndProp_OldProc";
const char* const ITEM_DATA_PROPERTY = "XPMenuItemData";
const char* const BACKGROUND_PROPERTY = "XPMenuBackground";
constexpr int ICON_COLUMN = 22;
constexpr int LABEL_LEFT = 30;

int g_hookUsers = 0;
QObject* g_hook = nullptr;
// The entries are QPointers, so a popup destroyed while it wears the look turns into null here.
QList<QPointer<QMenu>> g_popups;  // popups that wear the XP look until they hide

// Gives a popup the XP look; its previous style is kept for the undo.
void Subclass(QMenu* menu)
{
    // The stored property also marks a popup that already wears the look; a second pass would
    // record the XP style as the previous one.
    if (menu->property(OLD_STYLE_PROPERTY).isValid()) return;
    // Null is stored when the popup had no style of its own. Undo hands that null to setStyle,
    // which returns the widget to the application's style.
    QStyle* previous = menu->style() != QApplication::style() ? menu->style() : nullptr;
    menu->setProperty(OLD_STYLE_PROPERTY, QVariant::fromValue<QObject*>(previous));
    menu->setStyle(XpMenuStyle::Instance());
    if (GetOsVersionClass() < OS_CLASS_NT_XP)
        menu->setContentsMargins(0, 0, XpMenuStyle::SHADOW, XpMenuStyle::SHADOW);
    g_popups.append(menu);
}

void Undo(QMenu* menu)
{
    const QVariant previous = menu->property(OLD_STYLE_PROPERTY);
    // A stored null pointer is still a valid variant, so this skips only popups that never got the
    // look.
    if (!previous.isValid()) return;
    menu->setStyle(qobject_cast<QStyle*>(previous.value<QObject*>()));
    // Setting an invalid variant removes the property, which lets Subclass work again at the next
    // show.
    menu->setProperty(OLD_STYLE_PROPERTY, QVariant());
    menu->setProperty(BACKGROUND_PROPERTY, QVariant());
    menu->setContentsMargins(0, 0, 0, 0);
    g_popups.removeAll(menu);
}

// Stands in for the thread's message hook: popups that open over a marked window get the XP look.
class MenuHook : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees the events of all its objects, so everything
        // that is not a menu passes through untouched.
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu == nullptr) return false;
        switch (event->type()) {
            case QEvent::Show:
                if (CMenuXP::IsXPStyle(QApplication::activeWindow())) {
                    Subclass(menu);
                    // The size hint depends on the style, so the resize has to follow Subclass,
                    // and the capture below needs the final size: a popup of 120 x 80 captures 130
                    // x 90.
                    menu->resize(menu->sizeHint());
                    // What lies under the popup, for its shadow.
                    const QRect under(menu->pos(), menu->size() + QSize(10, 10));
                    menu->setProperty(BACKGROUND_PROPERTY, CaptureScreenRect(under));
                }
                break;
            case QEvent::Hide:
                Undo(menu);
                break;
            case QEvent::KeyPress:
                return OnKey(menu, static_cast<QKeyEvent*>(event));
            default:
                break;
        }
        return false;
    }

private:
    static bool OnKey(QMenu* menu, QKeyEvent* key)
    {
        // Keys that produce no text, such as the arrows, are left to Qt, as are menus without item
        // data.
        if (!CMenuXP::IsOwnerDrawn(menu) || key->text().isEmpty()) return false;
        const LRESULT result = CMenuXP::OnMenuChar(menu, key->text().at(0), MF_POPUP);
        // The high word holds the action to take and the low word the item's index.
        if ((result >> 16) != MNC_EXECUTE) return false;
        QAction* action = menu->actions().value(static_cast<int>(result & 0xFFFF));
        if (action == nullptr || !action->isEnabled()) return false;
        // Hiding first sends the Hide event, so the popup has lost the XP look before the command
        // runs.
        menu->hide();
        action->trigger();
        return true;
    }
};

// The label (up to a tab) and shortcut of an item, without the first ampersand.
std::pair<QString, QString> LabelAndShortcut(const QAction* action)
{
    const QString text = action->text();
    // "&Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab the shortcut comes from the action
    // itself.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    QString label = tab < 0 ? text : text.left(tab);
    QString shortcut = tab < 0 ? action->shortcut().toString(QKeySequence::NativeText) : text.mid(tab + 1);
    const qsizetype amp = label.indexOf(QLatin1Char('&'));
    if (amp >= 0) label.remove(amp, 1);
    return {label, shortcut};
}

}  // namespace

QObject* CMenuXP::InstallHook()
{
    ++g_hookUsers;
    if (g_hook == nullptr) {
        g_hook = new MenuHook;
        qApp->installEventFilter(g_hook);
    }
    return g_hook;
}

void CMenuXP::UninstallHook()
{
    // Only the last user takes the hook down; a call with no users left changes nothing.
    if (g_hookUsers == 0 || --g_hookUsers > 0) return;
    // The loop runs over a copy because Undo removes entries from g_popups.
    for (const QPointer<QMenu>& menu : QList<QPointer<QMenu>>(g_popups)) {
        if (menu != nullptr) Undo(menu);
    }
    g_popups.clear();
    qApp->removeEventFilter(g_hook);
    delete g_hook;
    g_hook = nullptr;
}

QObject* CMenuXP::HookHandle()
{
    return g_hook;
}

BOOL CMenuXP::IsXPStyle(const QWidget* window)
{
    return window != nullptr && window->property(MARK_PROPERTY).toInt() != 0;
}

void CMenuXP::InitMenuPopup(QWidget* window, QMenu* popup, BOOL xpStyle, BOOL systemMenu)
{
    if (!xpStyle || popup == nullptr) return;
    const QFont gui = StockFont(DEFAULT_GUI_FONT);
    const int textHeight = QFontMetrics(gui).height();
    // A font 15 pixels high gives max(17, 16) + 4 = 21 for an item and 15 / 2 + 2 = 9 for a
    // separator.
    const int itemHeight = std::max(textHeight + 2, 16) + 4;
    const int separatorHeight = textHeight / 2 + 2;
    int widestLabel = 0;
    int widestShortcut = 0;
    const QList<QAction*> actions = popup->actions();
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        QFont font = gui;
        // DrawItem paints the default item in bold, so it is measured in bold too.
        if (popup->defaultAction() == action) SetFontWeight(font, FW_BOLD);
        const QFontMetrics metrics(font);
        const auto [label, shortcut] = LabelAndShortcut(action);
        const int labelWidth = metrics.horizontalAdvance(label);
        widestLabel = std::max(widestLabel, labelWidth);
        widestShortcut = std::max(widestShortcut, metrics.horizontalAdvance(shortcut));
        // System menu items keep the width of their own label, and a value set by an earlier call
        // is not replaced.
        if (systemMenu && !action->property(ITEM_DATA_PROPERTY).isValid())
            action->setProperty(ITEM_DATA_PROPERTY, static_cast<DWORD>(itemHeight | (labelWidth << 16)));
    }
    // A second pass is needed because the widest label and shortcut are known only after the
    // first. The height goes into bits 0 to 7, the shortcut width into bits 8 to 15 and the label
    // width above them: 21, 40 and 100 are stored as 21 | 40 << 8 | 100 << 16.
    for (QAction* action : actions) {
        if (action->isSeparator())
            action->setProperty(ITEM_DATA_PROPERTY, static_cast<DWORD>(separatorHeight));
        else if (!systemMenu)
            action->setProperty(
                ITEM_DATA_PROPERTY,
                static_cast<DWORD>(itemHeight | ((widestShortcut & 0xFF) << 8) | (widestLabel << 16)));
    }
    Subclass(popup);
    if (window != nullptr) {
        for (QMenuBar* bar : window->findChildren<QMenuBar*>())
            bar->setStyle(XpMenuStyle::Instance());
    }
}

BOOL CMenuXP::IsOwnerDrawn(const QMenu* menu)
{
    // The first item can speak for the whole menu because InitMenuPopup gives data to separators
    // as well.
    return menu != nullptr && !menu->actions().isEmpty() &&
           menu->actions().first()->property(ITEM_DATA_PROPERTY).isValid();
}

DWORD CMenuXP::ItemData(const QAction* item)
{
    // An item without data gives 0.
    return item != nullptr ? item->property(ITEM_DATA_PROPERTY).value<DWORD>() : 0;
}

QSize CMenuXP::MeasureItem(const QAction* item)
{
    const DWORD data = ItemData(item);
    const int height = data & 0xFF;
    const int captionWidth = data >> 16;
    // The item must not be null here, although ItemData accepts that. A separator's data holds
    // only a height, so its width comes to 4.
    if (item->isSeparator()) return QSize(captionWidth + 4, height);
    // A height of 21, a shortcut of 40 and a label of 100 give 182 x 21. The 42 covers the space
    // left and right of the text plus a gap of 4 between label and shortcut.
    return QSize(captionWidth + static_cast<int>((data >> 8) & 0xFF) + 42, height);
}

LRESULT CMenuXP::OnMenuChar(const QMenu* menu, QChar ch, UINT flags)
{
    if (menu == nullptr) return 0;
    // Lets through flags of 0 or those of an ordinary popup, but not of a system menu.
    if (flags != 0 && (!(flags & MF_POPUP) || (flags & MF_SYSMENU))) return 0;
    const QChar wanted = ch.toUpper();
    const QList<QAction*> actions = menu->actions();
    for (qsizetype index = 0; index < actions.size(); ++index) {
        const QString text = actions[index]->text();
        // Without a tab indexOf gives -1, and left(-1) returns the whole text.
        const QString label = text.left(text.indexOf(QLatin1Char('\t'))).toUpper();
        // Starts at the last place where a character can still follow an ampersand; a label
        // shorter than two characters skips the loop.
        for (qsizetype i = label.size() - 2; i >= 0; --i) {
            if (label[i] != QLatin1Char('&') || label[i + 1] != wanted) continue;
            // An ampersand preceded by another one is literal text: "R&&D" does not answer to D,
            // while "Save &As" answers to A.
            if (i == 0 || label[i - 1] != QLatin1Char('&')) return (MNC_EXECUTE << 16) | index;
        }
    }
    return 0;
}

QRect& CMenuXP::LastOpenBarItem()
{
    // Starts empty and far off the screen, so no real bar item matches it at first. Callers share
    // this one rectangle through the reference.
    static QRect rect(QPoint(-65535, -65535), QSize(0, 0));
    return rect;
}

BOOL CMenuXP::DrawItem(const QStyleOption* request, QPainter* dc, const QWidget* owner)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(request);
    const auto* menu = qobject_cast<const QMenu*>(owner);
    // FALSE tells the caller that nothing was painted; all the checks come before the first
    // drawing step.
    if (item == nullptr || dc == nullptr || !IsOwnerDrawn(menu)) return FALSE;

    // Declared before the font, pen and brush selectors, so it is destroyed after them.
    CBufferedDC buffer(*dc, item->rect);
    CStockFontSelector font(buffer, DEFAULT_GUI_FONT);
    const QRect r = item->rect;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF column = AdjustColor(face, 20, 0);
    const COLORREF light = AdjustColor(face, 75, 0);
    const COLORREF dim = AdjustColor(face, -18, 0);
    const bool enabled = item->state & QStyle::State_Enabled;
    const bool selected = item->state & QStyle::State_Selected;

    // The two fills together cover the whole item, so nothing of an earlier state, such as a
    // selection, shows through.
    buffer.fillRect(QRect(r.left(), r.top(), ICON_COLUMN, r.height()), ToQColor(column));
    buffer.fillRect(QRect(r.left() + ICON_COLUMN, r.top(), r.width() - ICON_COLUMN, r.height()),
                    ToQColor(light));
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        CPenSelector pen(buffer, dim);
        const int y = r.top() + r.height() / 2;
        buffer.drawLine(r.left() + LABEL_LEFT, y, r.right(), y);
        return TRUE;
    }
    if (selected) {
        CPenSelector pen(buffer, GetSysColor(COLOR_HIGHLIGHT));
        CBrushSelector brush(
            buffer, enabled ? AdjustColor(GetSysColor(COLOR_HIGHLIGHT), 70, -57) : AdjustColor(face, 73, 0));
        // Qt draws a rectangle's outline one pixel beyond its width and height; taking one off
        // each keeps the frame inside the item.
        buffer.drawRect(r.adjusted(0, 0, -1, -1));
    }

    const QRect iconCell(r.left() + (ICON_COLUMN - 16) / 2, r.top() + (r.height() - 16) / 2, 16, 16);
    if (item->checked) {
        CPenSelector pen(buffer, GetSysColor(COLOR_HIGHLIGHT));
        CBrushSelector brush(buffer, HOLLOW_BRUSH_COLOR);
        buffer.drawRect(QRect(r.left() + 1, r.top() + 1, 19, r.height() - 2).adjusted(0, 0, -1, -1));
        // A checked item with an icon shows only the frame around it; the dot or tick is drawn
        // when there is no icon.
        if (item->icon.isNull()) {
            CPenSelector mark(buffer, GetSysColor(COLOR_MENUTEXT));
            CBrushSelector fill(buffer, GetSysColor(COLOR_MENUTEXT));
            const QPoint c = iconCell.center();
            if (item->checkType == QStyleOptionMenuItem::Exclusive) {
                buffer.drawEllipse(c, 2, 2);
            } else {
                const QPoint tick[] = {c + QPoint(-3, 0), c + QPoint(-1, 2), c + QPoint(3, -2)};
                buffer.drawPolyline(tick, 3);
            }
        }
    }
    if (!item->icon.isNull()) {
        if (!enabled) {
            buffer.drawPixmap(iconCell.topLeft(), item->icon.pixmap(16, 16, QIcon::Disabled));
        } else if (selected) {
            // Raised over its own monochrome shadow.
            QImage shadow = item->icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
            // Each pixel takes the shadow colour but keeps its alpha, so only the icon's outline
            // shape remains.
            for (int y = 0; y < shadow.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
                const QColor tone = ToQColor(GetSysColor(COLOR_BTNSHADOW));
                for (int x = 0; x < shadow.width(); ++x)
                    line[x] = qRgba(tone.red(), tone.green(), tone.blue(), qAlpha(line[x]));
            }
            // The shadow goes one pixel down and right and the icon one pixel up and left, in this
            // order so that the icon covers the shadow.
            buffer.drawImage(iconCell.topLeft() + QPoint(1, 1), shadow);
            buffer.drawPixmap(iconCell.topLeft() - QPoint(1, 1), item->icon.pixmap(16, 16));
        } else {
            buffer.drawPixmap(iconCell.topLeft(), item->icon.pixmap(16, 16));
        }
    }

    const QString text = item->text;
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    CBoldFontSelector bold(buffer, item->menuItemType == QStyleOptionMenuItem::DefaultItem);
    CPenSelector textColour(buffer, enabled ? GetSysColor(COLOR_MENUTEXT) : dim);
    // Takes 30 pixels on the left and 8 on the right: an item 182 wide leaves 144, enough for a
    // label of 100, a shortcut of 40 and the gap of 4.
    const QRect textRect(r.left() + LABEL_LEFT, r.top(), r.width() - LABEL_LEFT - 8, r.height());
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    buffer.drawText(textRect, flags | Qt::AlignLeft, tab < 0 ? text : text.left(tab));
    if (tab >= 0) buffer.drawText(textRect, flags | Qt::AlignRight, text.mid(tab + 1));
    return TRUE;
}
