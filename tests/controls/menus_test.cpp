/*
 * Exercises two kinds of popup menu: one that wraps an existing menu and reports the chosen
 * command, and one that gives the menus of marked windows a flat look. Tracking a popup blocks in
 * its own event loop, so the tests queue their key presses on a timer before they open it.
 * Measuring and drawing are checked against an image, pixel by pixel, with the expected sizes
 * worked out from the same fonts. The hook in the flat menus is shared state, so the test that
 * installs it also removes it again.
 */
#include "controls/drawing_kit.h"
#include "controls/icon_menu.h"
#include "controls/menu_xp.h"
#include "platform/message_window.h"
#include "platform/window_messages.h"
#include "support/command_sink.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

namespace {

// Converts to COLORREF so that pixels compare directly with GetSysColor and RGB values.
COLORREF At(const QImage& image, int x, int y)
{
    return ToColorRef(image.pixelColor(x, y));
}

// The id travels in the action's data, and that is the number the tracking calls are expected to
// report.
QAction* AddCommand(QMenu& menu, const QString& text, int id)
{
    QAction* action = menu.addAction(text);
    action->setData(id);
    return action;
}

// Picks the popup's second entry with the keyboard once it is open.
void ChooseSecondEntryLater()
{
    // Has to be called before the popup opens, because the tracking call does not return until the
    // popup closes; the timer fires inside its loop. If no popup is up after 50 ms, no key is
    // sent.
    QTimer::singleShot(50, [] {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) return;
        // The first Down selects the first entry and the next one moves on to the second, which
        // Return then chooses.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
}

TEST(IconMenu, TracksALoadedMenuAndHandsTheCommandToTheOwner)
{
    CommandSink owner;
    QMenu resource;
    AddCommand(resource, QStringLiteral("Copy"), 32771);
    AddCommand(resource, QStringLiteral("Paste"), 32772);
    {
        // The inner scope destroys the wrapper while resource is still alive, so the last check
        // sees what its destructor left behind.
        CIconMenu menu;
        ASSERT_TRUE(menu.Attach(&resource));
        ChooseSecondEntryLater();
        EXPECT_TRUE(menu.TrackPopupMenu(0, 100, 100, owner.GetSafeHwnd()));
        // Without TPM_RETURNCMD the result only tells success and the command goes to the owner as
        // a message, so pending events are run before it is looked for.
        QCoreApplication::processEvents();
        EXPECT_EQ(owner.commands, std::vector<int>{32772});

        ChooseSecondEntryLater();
        // With this flag the result is the command id itself.
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 100, 100, owner.GetSafeHwnd()), 32772);
        EXPECT_EQ(menu.Detach(), &resource);
    }
    // Gone after Detach: the resource menu lives on for its owner.
    EXPECT_EQ(resource.actions().size(), 2);
}

// The chat windows' menus: the chosen command comes back, nothing when the popup is dismissed, and
// the menu stays its caller's.
TEST(IconMenu, AChatMenuReturnsTheChosenCommandAndStaysTheCallers)
{
    QMenu resource;
    AddCommand(resource, QStringLiteral("Copy"), 32771);
    AddCommand(resource, QStringLiteral("Paste"), 32772);
    ChooseSecondEntryLater();
    EXPECT_EQ(TrackChatMenu(&resource, QPoint(100, 100)), 32772u);
    QTimer::singleShot(50, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    });
    EXPECT_EQ(TrackChatMenu(&resource, QPoint(100, 100)), 0u);
    EXPECT_EQ(resource.actions().size(), 2);
    // A null menu gives the same 0 as a dismissed popup, so callers need one check for both.
    EXPECT_EQ(TrackChatMenu(nullptr, QPoint(100, 100)), 0u);
}

TEST(IconMenu, MeasuresItsItems)
{
    CIconMenu menu;
    // The fields are image index, command id and text, with -1 for no image. A separator and an
    // item without text have fixed sizes that do not depend on the font.
    EXPECT_EQ(menu.MeasureItem({-1, ICON_MENU_SEPARATOR, ""}), QSize(10, 6));
    EXPECT_EQ(menu.MeasureItem({-1, 5, ""}), QSize(100, 21));
    const QFontMetrics metrics(QApplication::font("QMenu"));
    const QSize text = metrics.size(Qt::TextSingleLine | Qt::TextExpandTabs, QStringLiteral("Send\tCtrl+S"));
    // An item is at least 21 high, and its icon column is as wide as the item is high, but not
    // below 16. With a text height of 15 the height is 21, and the width is the text plus 17 plus
    // 21.
    const int height = std::max(21, text.height());
    EXPECT_EQ(menu.MeasureItem({0, 5, "Send\tCtrl+S"}),
              QSize(text.width() + 17 + std::max(height, 16), height));
    QPixmap side(20, 200);
    menu.SetSideBitmap(side);
    // The 20-pixel side bitmap widens the item from 10 to 30, while its height of 200 has no
    // effect on the item's height.
    EXPECT_EQ(menu.MeasureItem({-1, ICON_MENU_SEPARATOR, ""}), QSize(30, 6));
}

TEST(IconMenu, DrawsSeparatorsAndSelectedItems)
{
    CIconMenu menu;
    QImage image(120, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter dc(&image);
        menu.DrawItem(dc, QRect(0, 0, 120, 6), {-1, ICON_MENU_SEPARATOR, ""}, nullptr, false, QPoint());
    }
    // In a rectangle 120 wide the dark line lies at y 2 and the light one at y 3, both running
    // from x 2 to x 117. Columns 1 and 118 stay white, which pins the two-pixel inset on either
    // side.
    EXPECT_EQ(At(image, 2, 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(At(image, 117, 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(At(image, 2, 3), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(image, 1, 2), RGB(255, 255, 255));
    EXPECT_EQ(At(image, 118, 2), RGB(255, 255, 255));

    // White again, so that whatever DrawItem leaves unpainted can be told from what it fills.
    image.fill(Qt::white);
    {
        QPainter dc(&image);
        menu.DrawItem(dc, QRect(0, 0, 120, 24), {-1, 7, "Open"}, nullptr, true, QPoint());
    }
    // Sunken frame, the face left as it was.
    EXPECT_EQ(At(image, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(At(image, 119, 23), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(image, 60, 2), RGB(255, 255, 255));

    image.fill(Qt::white);
    {
        QPainter dc(&image);
        menu.DrawItem(dc, QRect(0, 0, 120, 24), {-1, 7, "Open"}, nullptr, false, QPoint());
    }
    // The same item unselected does fill its background, so the white pixel is gone.
    EXPECT_EQ(At(image, 60, 2), GetSysColor(COLOR_MENU));
}

TEST(IconMenu, AppendedItemsTakeTheirMeasuredHeight)
{
    QMenu resource;
    CIconMenu menu;
    menu.Attach(&resource);
    menu.AddIcon(QPixmap(16, 16));
    QAction* open = menu.AppendItem({0, 40001, "Open"});
    QAction* separator = menu.AppendItem({-1, ICON_MENU_SEPARATOR, ""});
    // The popup has not been shown, so it is laid out here; the action rectangles read below
    // depend on that.
    resource.adjustSize();
    EXPECT_EQ(CommandIdOf(open), 40001);
    EXPECT_EQ(resource.actionGeometry(open).height(), menu.MeasureItem({0, 40001, "Open"}).height());
    EXPECT_EQ(resource.actionGeometry(separator).height(), 6);
    // The wrapper is declared last and so destroyed first; it gives up the local resource menu
    // before that happens.
    menu.Detach();
}

TEST(MenuXP, MenuCharactersFollowTheAmpersands)
{
    QMenu menu;
    menu.addAction(QStringLiteral("&Open"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Save &as\tCtrl+S"));
    menu.addAction(QStringLiteral("Fish && &chips"));
    menu.addAction(QStringLiteral("Tom &&Jerry"));
    // A match returns MNC_EXECUTE in the high word and the entry's position in the low word.
    // Separators count as positions, so "Save &as" is 2 and "Fish && &chips" is 3. Letter case is
    // ignored, and 0 means no match.
    struct Case {
        QChar ch;
        UINT flags;
        LRESULT result;
    } cases[] = {
        {QLatin1Char('o'), MF_POPUP, (MNC_EXECUTE << 16) | 0},
        {QLatin1Char('A'), MF_POPUP, (MNC_EXECUTE << 16) | 2},
        {QLatin1Char('c'), 0, (MNC_EXECUTE << 16) | 3},
        {QLatin1Char('j'), MF_POPUP, 0},  // the doubled ampersand is no mnemonic
        {QLatin1Char('s'), MF_POPUP, 0},  // the shortcut text is not searched
        {QLatin1Char('o'), MF_POPUP | MF_SYSMENU, 0},
        {QLatin1Char('o'), 0x1, 0},  // not a popup
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMenuXP::OnMenuChar(&menu, c.ch, c.flags), c.result) << c.ch.toLatin1();
}

TEST(MenuXP, HookIsCountedAndUnmarkedWindowsKeepTheirMenus)
{
    EXPECT_EQ(CMenuXP::HookHandle(), nullptr);
    QObject* hook = CMenuXP::InstallHook();
    // A second install returns the same object and raises the count, so the first uninstall below
    // leaves the hook in place and the next one removes it.
    EXPECT_EQ(CMenuXP::InstallHook(), hook);
    CMenuXP::UninstallHook();
    EXPECT_EQ(CMenuXP::HookHandle(), hook);
    CMenuXP::UninstallHook();
    EXPECT_EQ(CMenuXP::HookHandle(), nullptr);

    QWidget window;
    QMenu menu;
    menu.addAction(QStringLiteral("Plain"));
    EXPECT_FALSE(CMenuXP::IsXPStyle(&window));
    // The style flag passed here is FALSE for this window, so the menu must keep the application's
    // style and stay unconverted.
    CMenuXP::InitMenuPopup(&window, &menu, CMenuXP::IsXPStyle(&window), FALSE);
    EXPECT_FALSE(CMenuXP::IsOwnerDrawn(&menu));
    EXPECT_EQ(menu.style(), QApplication::style());

    QStyleOptionButton button;
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter dc(&image);
    // DrawItem reports FALSE for what it does not handle: here an option that is no menu item,
    // below a menu item whose menu was not converted.
    EXPECT_FALSE(CMenuXP::DrawItem(&button, &dc, &window));
    QStyleOptionMenuItem item;
    EXPECT_FALSE(CMenuXP::DrawItem(&item, &dc, &menu));  // not converted
}

TEST(MenuXP, MarkedWindowsGetTheFlatLook)
{
    QWidget window;
    // This property is what marks a window for the flat look, so it is set before IsXPStyle is
    // asked.
    window.setProperty("XPWndProp_MenuXP", 1);
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("&Open"));
    menu.addSeparator();
    QAction* save = menu.addAction(QStringLiteral("&Save\tCtrl+S"));
    ASSERT_TRUE(CMenuXP::IsXPStyle(&window));
    CMenuXP::InitMenuPopup(&window, &menu, TRUE, FALSE);
    ASSERT_TRUE(CMenuXP::IsOwnerDrawn(&menu));

    const int textHeight = QFontMetrics(StockFont(DEFAULT_GUI_FONT)).height();
    // Text height plus 2, but at least 16, plus 4 around it. A text height of 15 gives max(17, 16)
    // + 4 = 21.
    const int itemHeight = std::max(textHeight + 2, 16) + 4;
    // The item data packs the height into the low byte and the width into the bits above it.
    EXPECT_EQ(CMenuXP::ItemData(open) & 0xFF, static_cast<DWORD>(itemHeight));
    EXPECT_EQ(CMenuXP::ItemData(open) >> 8, CMenuXP::ItemData(save) >> 8);  // one width for all items
    EXPECT_EQ(CMenuXP::MeasureItem(open).height(), itemHeight);

    // The selected entry and the size are settled before the grab, so that the picture and the
    // rectangles read afterwards agree.
    menu.setActiveAction(save);
    menu.adjustSize();
    const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const QRect openRect = menu.actionGeometry(open);
    const QRect saveRect = menu.actionGeometry(save);
    const QRect separatorRect = menu.actionGeometry(menu.actions()[1]);
    EXPECT_EQ(openRect.height(), itemHeight);
    // Half the text height, rounded down, plus 2: a text height of 15 gives 9.
    EXPECT_EQ(separatorRect.height(), textHeight / 2 + 2);

    EXPECT_EQ(At(image, 0, 0), GetSysColor(COLOR_3DDKSHADOW));  // the popup frame
    // The left part of an item and its text area have different shades of the face colour, so each
    // is sampled near its own edge.
    EXPECT_EQ(At(image, openRect.left() + 2, openRect.top() + 2), AdjustColor(face, 20, 0));
    EXPECT_EQ(At(image, openRect.right() - 2, openRect.top() + 2), AdjustColor(face, 75, 0));
    // The separator's line begins somewhere between x 20 and x 30: at 30 the dark line is met, at
    // 20 still the shade of the left strip.
    EXPECT_EQ(At(image, separatorRect.left() + 30, separatorRect.top() + separatorRect.height() / 2),
              AdjustColor(face, -18, 0));
    EXPECT_EQ(At(image, separatorRect.left() + 20, separatorRect.top() + separatorRect.height() / 2),
              AdjustColor(face, 20, 0));
    // The corner pixel is the frame of the selected item in the plain highlight colour; two pixels
    // further in lies the adjusted fill.
    EXPECT_EQ(At(image, saveRect.left(), saveRect.top()), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(At(image, saveRect.left() + 2, saveRect.top() + 2),
              AdjustColor(GetSysColor(COLOR_HIGHLIGHT), 70, -57));

    // The soft shadow at the right: each column darker toward the edge.
    const int y = image.height() / 2;
    const int w = image.width();
    EXPECT_GT(image.pixelColor(w - 4, y).lightness(), image.pixelColor(w - 1, y).lightness());
}

}  // namespace
