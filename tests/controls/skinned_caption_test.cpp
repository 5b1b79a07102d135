/*
 * Checks the caption band that a window draws for itself in place of the window manager's. The
 * first tests cover plain functions that work out the band's colour, the places of its parts, the
 * part under a point and the bitmap of a button. The fixture then turns the process-wide switch
 * on, gives a real window a frame through AddOwnCaption, and drives it with mouse events, menu
 * actions and grabbed images. The switch must be on before AddOwnCaption is called, which
 * otherwise returns null and leaves the window as it is.
 */
#include "controls/skinned_caption.h"

#include "common/settings.h"
#include "controls/color_math.h"
#include "ink_pixels.h"
#include "platform/text_encoding.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

TEST(CaptionRules, ActiveBandIsTwentyDarkerPerChannelAndStopsAtZero)
{
    struct Case {
        COLORREF frame;
        bool active;
        COLORREF band;
    };
    // The step is 20 per channel, so 0x8F becomes 0x7B. The third row has one channel just below
    // the step and one equal to it: 19 and 20 both end at 0 instead of wrapping round to a high
    // value, while 200 becomes 180.
    const Case cases[] = {
        {RGB(0x8F, 0xB8, 0xE5), false, RGB(0x8F, 0xB8, 0xE5)},
        {RGB(0x8F, 0xB8, 0xE5), true, RGB(0x7B, 0xA4, 0xD1)},
        {RGB(19, 20, 200), true, RGB(0, 0, 180)},
        {RGB(0, 0, 0), true, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(CaptionBandColour(c.frame, c.active), c.band) << std::hex << c.frame;
}

TEST(CaptionRules, ButtonsSitFromTheRightEdgeAndTheTitleBetween)
{
    const CaptionPlaces chat = PlaceCaption(300, CaptionLook{});
    // Buttons are placed from the right: close starts 20 pixels before the edge, at 280, and each
    // further one 19 pixels to the left, 16 for the button and 3 for the gap, giving 261 and 242.
    EXPECT_EQ(chat.close, QRect(280, 4, 16, 15));
    EXPECT_EQ(chat.maximise, QRect(261, 4, 16, 15));
    EXPECT_EQ(chat.minimise, QRect(242, 4, 16, 15));
    EXPECT_EQ(chat.icon, QRect(4, 4, 16, 15));
    // The title starts behind the icon, at 25. Without an icon, as in the second look below, it
    // moves left to 9.
    EXPECT_EQ(chat.title.left(), 4 + 19 + 2);
    EXPECT_LT(chat.title.right(), chat.minimise.left());

    // The main window's band: the close button alone and no icon.
    const CaptionPlaces main = PlaceCaption(300, CaptionLook{.icon = false, .minimise = false, .maximise = false});
    EXPECT_EQ(main.close, QRect(280, 4, 16, 15));
    // Parts that the look leaves out get an empty rectangle, and the title may then run up to the
    // close button.
    EXPECT_TRUE(main.maximise.isEmpty() && main.minimise.isEmpty() && main.icon.isEmpty());
    EXPECT_EQ(main.title.left(), 4 + 3 + 2);
    EXPECT_LT(main.title.right(), main.close.left());

    struct Hit {
        QPoint at;
        CaptionPart part;
    };
    // The last point lies in the gap between two buttons: maximise covers 261 to 276 and close
    // begins at 280, so 279 is plain band. At x 150 the row alone decides between top edge and
    // band.
    const Hit hits[] = {{{285, 10}, CaptionPart::kClose}, {{265, 10}, CaptionPart::kMaximise},
                        {{245, 10}, CaptionPart::kMinimise}, {{8, 8}, CaptionPart::kIcon},
                        {{150, 1}, CaptionPart::kTopEdge}, {{150, 12}, CaptionPart::kBand},
                        {{279, 10}, CaptionPart::kBand}};
    for (const Hit& hit : hits) EXPECT_EQ(CaptionPartAt(chat, hit.at), hit.part) << hit.at.x() << "," << hit.at.y();
}

TEST(CaptionRules, EachButtonHasItsNormalAndHotBitmap)
{
    struct Case {
        CaptionPart button;
        bool maximised, hot;
        UINT bitmap;
    };
    // The maximise button changes its pair with the window's state, 560 and 559 in the normal
    // state, 558 and 563 when maximised. Its hot number is not a fixed step from the normal one,
    // so the numbers cannot be computed from each other.
    const Case cases[] = {
        {CaptionPart::kClose, false, false, 556},    {CaptionPart::kClose, false, true, 557},
        {CaptionPart::kMaximise, false, false, 560}, {CaptionPart::kMaximise, false, true, 559},
        {CaptionPart::kMaximise, true, false, 558},  {CaptionPart::kMaximise, true, true, 563},
        {CaptionPart::kMinimise, false, false, 562}, {CaptionPart::kMinimise, true, true, 561},
    };
    for (const Case& c : cases) EXPECT_EQ(CaptionButtonBitmap(c.button, c.maximised, c.hot), c.bitmap);
}

// A top-level window that counts its close requests.
class Window : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        // The base class accepts the event, which lets the close go through and hides the window.
        QWidget::closeEvent(event);
    }
};

class OwnCaptionTest : public ::testing::Test {
protected:
    OwnCaptionTest()
    {
        // Has to come before AddOwnCaption, which looks at the switch when it is called.
        SetOwnCaptionSwitch(true);
        settings.MainBarFrameColor = RGB(40, 120, 60);
        window.setWindowTitle(QStringLiteral("WWWWWWWW"));
        // The settings are handed over as a function and not as a value, so a colour changed later
        // is picked up at the next paint. The second function adds the window's own entries to
        // each window menu that is made.
        frame = AddOwnCaption(window, [this] { return &settings; }, CaptionLook{}, [this](QMenu& menu) {
            menu.addAction(QStringLiteral("extra"), &window, [this] { ++extras; });
        });
        window.resize(320, 240);
        window.show();
        // The tests grab the window and change its state, so they wait until it is really on the
        // screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, kPatience.count()));
    }
    // Other tests in the process create windows too and must find the switch off.
    ~OwnCaptionTest() override { SetOwnCaptionSwitch(false); }

    QAction* MenuItem(QMenu& menu, const char* text)
    {
        // Compares the full text with its "&" mnemonic. Null for a missing entry lets a test
        // assert that the entry exists before using it.
        for (QAction* action : menu.actions())
            if (action->text() == GbkToQString(text)) return action;
        return nullptr;
    }

    // Declared before the window, so it is destroyed after it; the frame's settings function
    // returns this object's address.
    CSettings settings;
    Window window;
    CSkinnedFrame* frame = nullptr;
    int extras = 0;
};

TEST_F(OwnCaptionTest, TheWindowIsFramelessWithItsClientAreaInsideBandAndBorders)
{
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(AddOwnCaption(window, [this] { return &settings; }), frame);  // once per window
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    // From 320 by 240 the borders take 5 pixels left, right and below, and the band 24 above: 320
    // - 10 = 310 and 240 - 24 - 5 = 211.
    EXPECT_EQ(ClientRectOf(window), QRect(5, 24, 310, 211));
    // Client coordinates start at (5, 24) of the window, so the conversion shifts the position by
    // that much and keeps the size.
    EXPECT_EQ(ClientToWindow(window, QRect(0, 0, 10, 10)), QRect(5, 24, 10, 10));
    EXPECT_EQ(WindowToClient(window, QPoint(5, 24)), QPoint(0, 0));
    EXPECT_EQ(frame->Caption().geometry(), QRect(0, 0, 320, 24));

    // Without the switch a window keeps the window manager's caption and its whole rectangle.
    SetOwnCaptionSwitch(false);
    QWidget plain;
    plain.resize(100, 80);
    EXPECT_EQ(AddOwnCaption(plain, [this] { return &settings; }), nullptr);
    EXPECT_FALSE(plain.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(ClientRectOf(plain), QRect(0, 0, 100, 80));
}

TEST_F(OwnCaptionTest, PaintsBandAndBordersInTheSkinColourWithTheTitleInWhite)
{
    const QImage shot = window.grab().toImage();
    // Whether the window is active depends on the desktop the test runs on, so the expected band
    // colour is worked out from the actual state.
    const bool active = window.isActiveWindow();
    const QColor band = ToQColor(CaptionBandColour(settings.MainBarFrameColor, active));
    EXPECT_EQ(shot.pixelColor(150, 20), band);
    EXPECT_EQ(shot.pixelColor(2, 120), ToQColor(settings.MainBarFrameColor));    // left border
    EXPECT_EQ(shot.pixelColor(317, 120), ToQColor(settings.MainBarFrameColor));  // right border
    EXPECT_EQ(shot.pixelColor(150, 237), ToQColor(settings.MainBarFrameColor));  // bottom border
    const QImage title = shot.copy(PlaceCaption(320, CaptionLook{}).title);
    // InkSpan looks for white columns inside the title's rectangle; a first column of 0 or more
    // means that some were found.
    EXPECT_GE(InkSpan(title, Qt::white, 0, title.width() - 1).first, 0);

    // A skin change shows at the next paint.
    settings.MainBarFrameColor = RGB(200, 30, 30);
    EXPECT_EQ(window.grab().toImage().pixelColor(150, 20), ToQColor(CaptionBandColour(RGB(200, 30, 30), active)));
}

TEST_F(OwnCaptionTest, ButtonsActWhenPressedAndShowTheirHotBitmap)
{
    CCaptionBar& caption = frame->Caption();
    const CaptionPlaces places = PlaceCaption(caption.width(), CaptionLook{});
    QTest::mouseMove(&caption, places.close.center());
    EXPECT_EQ(caption.HotPart(), CaptionPart::kClose);

    // The buttons act on the press itself, so no release is sent.
    QTest::mousePress(&caption, Qt::LeftButton, {}, places.maximise.center());
    EXPECT_TRUE(window.isMaximized());
    // The band has become wider with the window, so the places are worked out again; the old point
    // would miss the button, which sits at a fixed distance from the right edge.
    QTest::mousePress(&caption, Qt::LeftButton, {}, PlaceCaption(caption.width(), CaptionLook{}).maximise.center());
    EXPECT_FALSE(window.isMaximized());

    // A double click on the band maximises and restores as the button does.
    const QPoint band(caption.width() / 2, 14);
    // The point is in the middle of the band, away from icon and buttons, and low enough not to
    // count as the top edge.
    QTest::mouseDClick(&caption, Qt::LeftButton, {}, band);
    EXPECT_TRUE(window.isMaximized());
    QTest::mouseDClick(&caption, Qt::LeftButton, {}, band);
    EXPECT_FALSE(window.isMaximized());

    QTest::mousePress(&caption, Qt::LeftButton, {}, PlaceCaption(caption.width(), CaptionLook{}).minimise.center());
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    window.showNormal();

    QTest::mousePress(&caption, Qt::LeftButton, {}, PlaceCaption(caption.width(), CaptionLook{}).close.center());
    // One press makes exactly one close request, and the accepted request hides the window.
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(OwnCaptionTest, TheWindowMenuActsAndGreysWhatCannotAct)
{
    std::unique_ptr<QMenu> menu = frame->MakeWindowMenu();
    QAction* restore = MenuItem(*menu, "还原(&R)");
    QAction* maximise = MenuItem(*menu, "最大化(&X)");
    ASSERT_TRUE(restore && maximise && MenuItem(*menu, "最小化(&N)") && MenuItem(*menu, "关闭(&C)"));
    // A window in its normal state has nothing to restore, so that entry is grey; once maximised,
    // the two entries swap.
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_TRUE(maximise->isEnabled());
    EXPECT_EQ(menu->actions().back()->text(), QStringLiteral("extra"));  // the window's own items come last

    maximise->trigger();
    EXPECT_TRUE(window.isMaximized());
    // The entries get their state when the menu is made, so a new menu is needed after the change.
    // The assignment destroys the old menu together with its actions, after which restore and
    // maximise must not be used.
    menu = frame->MakeWindowMenu();
    EXPECT_TRUE(MenuItem(*menu, "还原(&R)")->isEnabled());
    EXPECT_FALSE(MenuItem(*menu, "最大化(&X)")->isEnabled());
    MenuItem(*menu, "还原(&R)")->trigger();
    EXPECT_FALSE(window.isMaximized());

    menu->actions().back()->trigger();
    EXPECT_EQ(extras, 1);
    MenuItem(*menu, "关闭(&C)")->trigger();
    EXPECT_EQ(window.closes, 1);
}

TEST(OwnCaptionLook, AWindowWithoutMinimiseOrMaximiseHasNeitherButtonNorItem)
{
    SetOwnCaptionSwitch(true);
    QWidget window;
    CSkinnedFrame* frame =
        AddOwnCaption(window, [] { return nullptr; }, CaptionLook{.icon = false, .minimise = false, .maximise = false});
    // Turned off before the first assertion, so a failing one cannot leave the switch on for later
    // tests. The frame already made goes on working.
    SetOwnCaptionSwitch(false);
    ASSERT_NE(frame, nullptr);
    // The settings function returned null here, which the frame must answer with its default
    // colour.
    EXPECT_EQ(frame->Colour(), kDefaultCaptionColour);  // no settings
    const std::unique_ptr<QMenu> menu = frame->MakeWindowMenu();
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text();
    // Restore is missing along with the two others, since it has no use in a window that can do
    // neither.
    EXPECT_EQ(texts, QStringList({GbkToQString("关闭(&C)")}));
    window.resize(200, 100);
    // A double click on the band normally maximises; it must do nothing when the look has no
    // maximise button.
    QTest::mouseDClick(&frame->Caption(), Qt::LeftButton, {}, QPoint(100, 14));
    EXPECT_FALSE(window.isMaximized());
}

}  // namespace
