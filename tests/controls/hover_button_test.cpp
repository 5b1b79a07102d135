/*
 * Drives a CHoverButton with mouse, focus and key events and judges it mainly by the pixels it
 * paints, along with its click signals and the commands its menu sends. The shared fixture places
 * the button beside a second one that holds the focus, so each test starts from the idle look.
 * Every state has its own colours, which lets a single pixel or the leftmost caption column tell
 * what was drawn. The click tests swap in a recording program starter or a menu owner, so that the
 * effects of a click can be checked without leaving the process.
 */
#include "controls/hover_button.h"

#include "common/settings.h"
#include "controls/color_math.h"
#include "controls/system_colors.h"
#include "fake_app_links.h"
#include "ink_pixels.h"
#include "platform/message_window.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <string>

namespace {

// The colours differ from one another so that one sampled pixel identifies the state that was
// painted.
constexpr COLORREF kHoverFace = RGB(250, 200, 200);
constexpr COLORREF kHoverText = RGB(200, 0, 0);
constexpr COLORREF kIdleFace = RGB(200, 250, 200);
constexpr COLORREF kIdleText = RGB(0, 120, 0);
constexpr COLORREF kFocusFace = RGB(200, 200, 250);

// The leftmost column holding a pixel near the colour, -1 when none does.
int FirstInkColumn(const QImage& image, const QColor& ink)
{
    return InkSpan(image, ink).first;
}

// A single flat colour, so any pixel inside the icon tells which pixmap is shown. The icon test's
// arithmetic relies on the default size of 16.
QPixmap Filled(QColor colour, int size = 16)
{
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return pixmap;
}

class HoverButtonTest : public ::testing::Test {
protected:
    HoverButtonTest()
    {
        host.resize(200, 60);
        button = new CHoverButton(&host);
        button->setGeometry(10, 10, 80, 24);
        button->setText("Go");
        other = new QPushButton("other", &host);
        other->setGeometry(100, 10, 80, 24);
        // The index is the position in kColours: 0 and 1 are the hover face and text, 2 and 3 the
        // idle ones, 4 the focused face.
        for (BYTE index = 0; index < 6; ++index)
            button->SetColor(index, kColours[index], FALSE);
        host.show();
        host.activateWindow();
        // A widget has the keyboard focus only in an active window, so the focus tests depend on
        // this wait. EXPECT is used because ASSERT returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host, kPatience.count()));
        // Keeps the focused face out of the tests that expect the idle one.
        other->setFocus();
    }

    // Grabbing paints the widget at once, so state set just before shows without waiting for a
    // repaint event.
    QImage Render() { return button->grab().toImage(); }
    void Hover()
    {
        // From outside, so that the move is a real one whatever the last test left the cursor at.
        QTest::mouseMove(&host, QPoint(195, 55));
        QTest::mouseMove(button, QPoint(40, 12));
    }
    // Delivers one event straight to the button, which lets a test spell out the exact sequence of
    // a double click. A release carries no held buttons because Qt reports the state after the
    // event.
    void SendMouse(QEvent::Type type)
    {
        QMouseEvent event(type, QPointF(40, 12), button->mapToGlobal(QPointF(40, 12)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }

    const COLORREF kColours[6] = {kHoverFace, kHoverText, kIdleFace, kIdleText, kFocusFace, RGB(1, 2, 3)};
    const QColor shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW));
    const QColor highlight = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    QWidget host;
    // Both buttons are children of host, which deletes them.
    CHoverButton* button = nullptr;
    QPushButton* other = nullptr;
};

TEST_F(HoverButtonTest, IdleIsFlatWithTheCaptionIndented)
{
    const QImage image = Render();
    EXPECT_EQ(image.pixelColor(0, 0), ToQColor(kIdleFace));
    EXPECT_EQ(image.pixelColor(79, 23), ToQColor(kIdleFace));
    const int ink = FirstInkColumn(image, ToQColor(kIdleText));
    // The caption is indented by 22 px; the two extra columns leave room for the blank edge of the
    // first glyph.
    EXPECT_GE(ink, 22);
    EXPECT_LE(ink, 24);
}

TEST_F(HoverButtonTest, HoverLightsTheFaceAndRaisesTheBorder)
{
    Hover();
    ASSERT_TRUE(button->IsMouseOver());
    const QImage image = Render();
    // The point (5, 5) is inside the border and left of the caption, so it shows the plain face.
    EXPECT_EQ(image.pixelColor(5, 5), ToQColor(kHoverFace));
    // Light at the top left and dark at the bottom right makes the border look raised; pressing
    // swaps the two.
    EXPECT_EQ(image.pixelColor(0, 0), highlight);
    EXPECT_EQ(image.pixelColor(79, 23), shadow);
    EXPECT_NE(FirstInkColumn(image, ToQColor(kHoverText)), -1);

    // Sent by hand, so the hover ends without moving the pointer.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->IsMouseOver());
    EXPECT_EQ(Render().pixelColor(0, 0), ToQColor(kIdleFace));
}

TEST_F(HoverButtonTest, PressedSinksTheBorderAndShiftsTheCaption)
{
    // Hovering first puts both captions in the hover text colour, so their columns can be compared
    // and the shift of 1 px measured.
    Hover();
    const int hoverInk = FirstInkColumn(Render(), ToQColor(kHoverText));
    button->setDown(true);
    const QImage image = Render();
    EXPECT_EQ(image.pixelColor(5, 5), ToQColor(kHoverFace));
    EXPECT_EQ(image.pixelColor(0, 0), shadow);
    EXPECT_EQ(image.pixelColor(79, 23), highlight);
    EXPECT_EQ(FirstInkColumn(image, ToQColor(kHoverText)), hoverInk + 1);
    button->setDown(false);
}

TEST_F(HoverButtonTest, FocusedFaceAndDisabledCaption)
{
    button->setFocus();
    EXPECT_EQ(Render().pixelColor(5, 5), ToQColor(kFocusFace));

    button->setEnabled(false);
    const QImage image = Render();
    EXPECT_EQ(FirstInkColumn(image, ToQColor(kIdleText)), -1);
    // The disabled caption takes the shadow colour. A border in that colour would give a column
    // near 0, so 22 or more also shows that the button stays flat.
    const int shadowInk = FirstInkColumn(image, shadow);
    EXPECT_GE(shadowInk, 22);
}

TEST_F(HoverButtonTest, StatusStyleUsesASmallIndentAndABlueHoverCaption)
{
    button->m_bStatusStyle = TRUE;
    const int idleInk = FirstInkColumn(Render(), ToQColor(kIdleText));
    EXPECT_GE(idleInk, 2);
    EXPECT_LE(idleInk, 4);
    Hover();
    const QImage image = Render();
    // Pure blue takes the place of the hover text colour, which must not appear at all.
    EXPECT_NE(FirstInkColumn(image, QColor(0, 0, 255)), -1);
    EXPECT_EQ(FirstInkColumn(image, ToQColor(kHoverText)), -1);
}

TEST_F(HoverButtonTest, SkinColoursReplaceTheOwnersColours)
{
    FakeAppLinks app;
    CSettings settings;
    app.m_pSettings = &settings;
    settings.ChatBkColor1 = RGB(0x11, 0x22, 0x33);
    settings.ChatFontColor = RGB(0xEE, 0xEE, 0x00);
    QImage image = Render();
    // The skin's background replaces the idle face here and the hover face further down, so
    // hovering no longer changes it.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0x11, 0x22, 0x33));
    EXPECT_NE(FirstInkColumn(image, QColor(0xEE, 0xEE, 0)), -1);
    Hover();
    EXPECT_EQ(Render().pixelColor(5, 5), QColor(0x11, 0x22, 0x33));
    // The owner's colours stay replaced even after the settings are gone again.
    app.m_pSettings = nullptr;
    EXPECT_EQ(Render().pixelColor(5, 5), QColor(0x11, 0x22, 0x33));
}

TEST_F(HoverButtonTest, ACaptionTooWideIsNotDrawnAtAll)
{
    button->setText("A caption far too wide for this button");
    // Not one caption pixel is found, so the text is neither clipped nor shortened.
    EXPECT_EQ(FirstInkColumn(Render(), ToQColor(kIdleText)), -1);
}

TEST_F(HoverButtonTest, IconsFollowTheStateAndOneIconShowsAlways)
{
    // The first pixmap is for the hover state and the second for the idle one; 0 reports success.
    EXPECT_EQ(button->SetIcon(Filled(Qt::red), Filled(Qt::blue)), 0);
    // The icon starts 3 px from the left and is centred in height at (24 - 16) / 2 = 4, so the
    // probe at (8, 9) is 5 px inside it.
    const QPoint inIcon(3 + 5, (24 - 16) / 2 + 5);
    EXPECT_EQ(Render().pixelColor(inIcon), QColor(Qt::blue));
    // The caption moves right by the icon's width and its margin, then by the usual indent.
    EXPECT_GE(FirstInkColumn(Render(), ToQColor(kIdleText)), 16 + 3 + 22);
    Hover();
    EXPECT_EQ(Render().pixelColor(inIcon), QColor(Qt::red));

    // A single icon replaces the pair and serves both states, so the blue one must not come back
    // after the leave.
    EXPECT_EQ(button->SetIcon(Filled(Qt::red)), 0);
    EXPECT_EQ(Render().pixelColor(inIcon), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(Render().pixelColor(inIcon), QColor(Qt::red));

    // An empty pixmap returns 1 and also removes the icon, so the face shows in its place.
    EXPECT_EQ(button->SetIcon(QPixmap()), 1);
    EXPECT_EQ(Render().pixelColor(inIcon), ToQColor(kIdleFace));
}

TEST_F(HoverButtonTest, BitmapsShowTheFaceThroughTheirTransparentColour)
{
    QImage bitmap(10, 10, QImage::Format_RGB32);
    // A COLORREF keeps red in its lowest byte, so 0xECC7A9 is red A9, green C7 and blue EC.
    bitmap.fill(QColor(0xA9, 0xC7, 0xEC));  // the transparent colour 0xECC7A9
    for (int x = 0; x < 10; ++x)
        bitmap.setPixelColor(x, 5, Qt::black);
    EXPECT_EQ(button->SetBitmaps(bitmap, 0xECC7A9), 0);
    const QImage image = Render();
    // The bitmap's top is at (24 - 10) / 2 = 7. The probe in its row 2 hits the transparent colour
    // and shows the face; the one in row 5 hits the black line.
    EXPECT_EQ(image.pixelColor(3 + 2, 7 + 2), ToQColor(kIdleFace));
    EXPECT_EQ(image.pixelColor(3 + 2, 7 + 5), QColor(Qt::black));
    // With a bitmap the caption sits 4 px after it instead of the 22 px indent.
    const int ink = FirstInkColumn(image, ToQColor(kIdleText));
    // The caption starts at 10 + 3 + 4 = 17 or later; the usual indent would put it at 35 or
    // beyond.
    EXPECT_GE(ink, 10 + 3 + 4);
    EXPECT_LT(ink, 10 + 3 + 22);

    // Both calls fail with 1, and afterwards the face shows where the black line was.
    EXPECT_EQ(button->SetBitmaps(QImage(), 0), 1);
    EXPECT_EQ(button->SetBitmapsFromResource(65000, 0), 1);
    EXPECT_EQ(Render().pixelColor(3 + 2, 7 + 5), ToQColor(kIdleFace));
}

// A button style from a dialog template and what the button must make of it.
struct TemplateCase {
    DWORD style;
    BOOL checkBox;
    BOOL isDefault;
    int typeStyle;
};

class HoverButtonTemplateTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(HoverButtonTemplateTest, TheTemplateTypeDecidesCheckBoxAndDefault)
{
    const TemplateCase& c = GetParam();
    CHoverButton button;
    // The high bits stand for the other styles a template carries; they must not affect the type,
    // which comes from the low bits.
    button.PreSubclassWindow(0x50010000 | c.style);
    EXPECT_EQ(button.IsCheckBox(), c.checkBox);
    EXPECT_EQ(button.IsDefault(), c.isDefault);
    // A default button reports type 0, because being the default is kept apart from the type.
    EXPECT_EQ(button.TypeStyle(), c.typeStyle);
    EXPECT_EQ(button.isDefault(), c.isDefault == TRUE);
}

// The last case shows that the type is kept whole: 0x0B comes back as 11.
INSTANTIATE_TEST_SUITE_P(Styles, HoverButtonTemplateTest,
                         ::testing::Values(TemplateCase{0x00, FALSE, FALSE, 0},
                                           TemplateCase{0x01, FALSE, TRUE, 0},
                                           TemplateCase{0x02, TRUE, FALSE, 2},
                                           TemplateCase{0x03, TRUE, FALSE, 3},
                                           TemplateCase{0x0B, TRUE, FALSE, 11}));

TEST_F(HoverButtonTest, ACheckBoxTogglesAndADoubleClickCountsTwice)
{
    // Type 3 makes it a check box, as in the cases above.
    button->PreSubclassWindow(0x03);
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 12));
    EXPECT_EQ(button->m_nCheck, 1);
    // Checked looks pressed even without the mouse.
    EXPECT_EQ(Render().pixelColor(0, 0), shadow);

    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        SendMouse(type);
    // One plain click, then a press with its release, then a double click with its release make
    // three. The check goes 1, 0, 1, so it ends up set.
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(button->m_nCheck, 1);

    button->SetButtonStyle(1);
    EXPECT_TRUE(button->IsDefault());
    button->SetButtonStyle(0);
    EXPECT_FALSE(button->IsDefault());
}

TEST_F(HoverButtonTest, DisablingHandsTheFocusOnAndEndsTheHover)
{
    // The fixture gave the focus to the other button, so it has to be taken here first, or the
    // check below would pass without any hand-over.
    button->setFocus();
    Hover();
    ASSERT_TRUE(button->IsMouseOver());
    button->setEnabled(false);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(button->IsMouseOver());
}

TEST_F(HoverButtonTest, SettersRefuseBadIndicesAndKeepTheAddressInItsField)
{
    // Six is the first index past the valid 0 to 5 and is refused with 3.
    EXPECT_EQ(button->SetColor(6, 0), 3);
    EXPECT_EQ(button->SetColor(5, 0), 0);
    button->SetURL(std::string(300, 'x').c_str());
    // The address is cut to 259 characters, which with the terminating null fill 260.
    EXPECT_EQ(std::string(button->GetURL()), std::string(259, 'x'));
    button->SetURL(nullptr);
    EXPECT_STREQ(button->GetURL(), "");
}

TEST_F(HoverButtonTest, AClickOpensTheAddressBeforeTheOwnerHearsOfIt)
{
    std::vector<std::string> opened;
    // Records the call instead of launching a program. It holds a reference to the local list, so
    // it is removed again before the test ends.
    SetProgramStarter([&](const std::string& program, const std::vector<std::string>& arguments) {
        opened.push_back(program + " " + arguments.at(0));
        return ProgramStartResult{};
    });
    std::vector<size_t> openedAtOwnerClick;
    // Notes how many addresses had been opened when the click signal arrived; a 1 proves that the
    // opening came first.
    QObject::connect(button, &QAbstractButton::clicked, [&] { openedAtOwnerClick.push_back(opened.size()); });
    button->SetURL("http://example.com/");
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 12));
    SetProgramStarter({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "xdg-open http://example.com/");
    EXPECT_EQ(openedAtOwnerClick, std::vector<size_t>{1});
}

// Records the commands its menu sends it.
class MenuOwner : public MessageWindow {
public:
    // The handle must exist before the button can be given this window as its menu's owner.
    MenuOwner() { CreateWindowHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_COMMAND) commands.push_back(wParam);
        return 0;
    }
    std::vector<WPARAM> commands;
};

TEST_F(HoverButtonTest, AClickShowsTheFirstSubmenuBelowTheButtonAndSendsItsCommand)
{
    MenuOwner owner;
    button->m_hMenu = new QMenu;
    // The outer menu is only a holder: its first submenu is what the click shows, and the action's
    // data is the command number sent to the owner.
    QMenu* popup = button->m_hMenu->addMenu("status");
    popup->addAction(GbkToQString("在线"))->setData(33001);
    button->m_hMenuOwner = owner.GetSafeHwnd();

    QPoint shownAt;
    QColor cornerWhileShown;
    // Queued before the click, because the open menu runs its own event loop and the click does
    // not return until it closes. Down selects the only entry and Return triggers it.
    QTimer::singleShot(0, [&] {
        shownAt = popup->pos();
        cornerWhileShown = Render().pixelColor(0, 0);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 12));
    // Lets a command that was posted rather than sent reach the owner before the check.
    QCoreApplication::processEvents();

    // The menu's top left corner meets the button's bottom left one; the button is 24 high.
    EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(0, 24)));
    EXPECT_EQ(cornerWhileShown, shadow);  // looks pressed while its menu is open
    EXPECT_EQ(owner.commands, std::vector<WPARAM>{33001});
    EXPECT_NE(Render().pixelColor(0, 0), shadow);
}

}  // namespace
