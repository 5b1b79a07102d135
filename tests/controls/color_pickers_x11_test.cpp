// The colour pickers on a real X server: a window with the honeycomb palette and a drop-down colour
// button whose grid is open below it. The screenshot (color_pickers_x11.png in the working folder) is
// checked by regions and colours.
#include "controls/color_math.h"
#include "controls/fo_color_messages.h"
#include "controls/fo_drop_color_button.h"
#include "controls/fo_palette_wnd.h"
#include "controls/more_colors_dlg.h"
#include "controls/screen_capture.h"
#include "controls/win_rect.h"
#include "message_recorder.h"
#include "modal_answer.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QWindow>

#include <filesystem>
#include <functional>

namespace {

// windowHandle() is null until the widget has a native window, so the pointer is tested first.
// Clicks and screen grabs mean something only once the server has exposed the window.
bool Exposed(QWidget& widget)
{
    return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed();
}

// Real input through the X server, as a user gives it.
void Xdotool(const QStringList& arguments)
{
    // execute() blocks until the tool exits. A failing ASSERT leaves only this helper: the calling
    // test records the failure and carries on.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
    // Handles what has already arrived, for at most 50 ms. It does not wait for the input to take
    // effect, so callers follow up with PumpUntil on the state they expect.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Takes screen coordinates, hence the mapToGlobal calls at the callers. With --sync the tool waits
// for the pointer to arrive before it clicks.
void ClickAt(QPoint screen)
{
    Xdotool({"mousemove", "--sync", QString::number(screen.x()), QString::number(screen.y()), "click", "1"});
}

TEST(ColorPickersOnScreen, HoneycombAndOpenDropDownShowTheirColours)
{
    // The offscreen platform has no X server to draw the windows or to be grabbed.
    ASSERT_NE(QGuiApplication::platformName(), "offscreen");
    MessageRecorder window;
    window.setWindowTitle(QStringLiteral("Colours"));
    window.setGeometry(40, 40, 520, 320);
    CFODropPaletteWnd honeycomb;
    ASSERT_TRUE(honeycomb.Create(WS_CHILD | WS_VISIBLE, QRect(10, 10, 290, 300), &window, 0xFFFFFF, FALSE));
    honeycomb.Palette()->SetShowCustom(FALSE);
    honeycomb.Palette()->SetFrameStyle(14);
    // Layout runs after the two settings and before any cell is read, so the positions sampled
    // below belong to this configuration.
    honeycomb.Palette()->Layout();
    // Picks a cell by its own colour. Cell 3 is not among those sampled below, so its highlight
    // cannot disturb them.
    honeycomb.Palette()->SetCurrent(honeycomb.Palette()->Cells()[3].GetColor());
    CFODropColorButton button(1001, &window);
    button.setGeometry(320, 10, 120, 20);
    button.AdjustSize();
    button.SetColor(0x0000FF);
    window.show();

    PumpUntil([&] { return Exposed(window); });
    // Opened only after the wait for the main window, because the drop-down is placed by the
    // button's position on the screen.
    button.OpenPopup();
    ASSERT_NE(button.Popup(), nullptr);
    PumpUntil([&] { return Exposed(*button.Popup()); });

    // The popup is a window of its own and may reach past the main one, so the grab covers both.
    // Subtracting the area's corner turns screen positions into image pixels: with a corner at
    // (40, 20), screen point (50, 50) is pixel (10, 30).
    const QRect area = window.frameGeometry().united(button.Popup()->geometry());
    const QPoint honeycombOrigin = honeycomb.mapToGlobal(QPoint(0, 0)) - area.topLeft();
    const QPoint popupOrigin = button.Popup()->geometry().topLeft() - area.topLeft();
    // A COLORREF keeps red in its low byte, so this cell's 0x0000FF is red, the same colour the
    // button was given.
    const CFOColorCellObj& red = button.Popup()->Palette()->Cells()[17];
    QImage shot;
    // The server draws in its own time: grab until the open grid's red cell shows.
    PumpUntil([&] {
        shot = CaptureScreenRect(area).toImage();
        // The null test must precede pixelColor, as a failed grab has no pixels. The last grab
        // stays in shot and serves all the checks below.
        return !shot.isNull() &&
               ToColorRef(shot.pixelColor(popupOrigin + ToQRect(red.m_rect).center())) == 0x0000FF;
    });
    ASSERT_FALSE(shot.isNull());
    const std::string file = std::filesystem::current_path() / "color_pickers_x11.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(file)));
    RecordProperty("screenshot", file);

    // The grid opens below the button, its cells in their colours.
    EXPECT_EQ(button.Popup()->geometry().top(), button.mapToGlobal(QPoint(0, button.height())).y());
    // Cell 17 is also the current colour and carries a frame; sampling at the centre keeps clear
    // of it.
    for (int cell : {0, 17, 20, 40, 47}) {
        const CFOColorCellObj& c = button.Popup()->Palette()->Cells()[cell];
        EXPECT_EQ(ToColorRef(shot.pixelColor(popupOrigin + ToQRect(c.m_rect).center())), c.GetColor()) << cell;
    }
    // The honeycomb: its white centre and cells of each ring, the greys below.
    const std::vector<CFOColorCellObj>& cells = honeycomb.Palette()->Cells();
    // Index 0 is the centre and ring k adds 6k cells, so the rings begin at 1, 7, 19, 37, 61 and
    // 91. The sixth ends at 91 + 36 - 1 = 126; 130 and 143 lie beyond the rings.
    for (int cell : {0, 1, 7, 19, 37, 61, 91, 126, 130, 143}) {
        // These cells are hexagons, so the sample point comes from the centre of their bounding
        // box.
        const QPoint centre = honeycombOrigin + ToQRect(cells[cell].GetBounds()).center();
        EXPECT_EQ(ToColorRef(shot.pixelColor(centre)), cells[cell].GetColor()) << cell;
    }
}

TEST(ColorPickersOnScreen, MouseAndKeysChooseFromTheDropDown)
{
    MessageRecorder window;
    window.setGeometry(40, 40, 400, 300);
    CFODropColorButton button(1002, &window);
    button.setGeometry(20, 20, 80, 20);
    button.AdjustSize();
    button.SetColor(0xFFFFFF);
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return Exposed(window); }));

    ClickAt(button.mapToGlobal(button.rect().center()));
    ASSERT_TRUE(PumpUntil([&] { return button.Popup() != nullptr && Exposed(*button.Popup()); }));
    const CFOColorCellObj& green = button.Popup()->Palette()->Cells()[20];
    ClickAt(button.Popup()->mapToGlobal(ToQRect(green.m_rect).center()));
    // The popup goes away once a cell is chosen. The green reference points into its cells, so the
    // checks after this wait use literal colours.
    ASSERT_TRUE(PumpUntil([&] { return button.Popup() == nullptr; }));
    EXPECT_EQ(button.GetColor(), 0x00FF00u);
    // The order counts: the choice is reported before the change, and both carry the button's id
    // 1002.
    EXPECT_EQ(window.messages, (std::vector<RecordedMessage>{{WM_FOCOLOR_CHOSEN, 0x00FF00, 1002},
                                                             {WM_FOCOLOR_CHANGED, 0x00FF00, 1002}}));

    // An arrow key previews; a click elsewhere closes the grid and keeps what it showed.
    ClickAt(button.mapToGlobal(button.rect().center()));
    ASSERT_TRUE(PumpUntil([&] { return button.Popup() != nullptr && Exposed(*button.Popup()); }));
    Xdotool({"key", "--clearmodifiers", "Right"});
    // The grid reopens on green, cell 20, and Right moves to cell 21, whose 0xFFFF00 is cyan. The
    // button takes on the colour while the popup is still open.
    ASSERT_TRUE(PumpUntil([&] { return button.GetColor() == 0xFFFF00u; }));
    ClickAt(window.mapToGlobal(QPoint(380, 280)));
    EXPECT_TRUE(PumpUntil([&] { return button.Popup() == nullptr; }));
    EXPECT_EQ(button.GetColor(), 0xFFFF00u);
}

TEST(ColorPickersOnScreen, DraggingFromThePickerReadsTheScreen)
{
    QWidget red;
    // Without a frame the whole 120 by 120 geometry is the flat fill colour, so its centre is sure
    // to show it. The screen must reach at least 1020 by 720 to hold the window.
    red.setWindowFlags(Qt::FramelessWindowHint);
    red.setAutoFillBackground(true);
    red.setPalette(QPalette(QColor(200, 10, 20)));
    red.setGeometry(900, 600, 120, 120);
    red.show();
    ASSERT_TRUE(PumpUntil([&] { return Exposed(red); }));

    CMoreColorsDlg dialog;
    dialog.m_crColor = 0xFFFFFF;
    // Registered before DoModal, which blocks until the dialog closes; the whole drag therefore
    // runs inside the modal loop.
    AnswerNextModal<CMoreColorsDlg>([&red](CMoreColorsDlg* shown) {
        ASSERT_TRUE(PumpUntil([&] { return Exposed(*shown); }));
        const QPoint picker = shown->m_picker->mapToGlobal(shown->m_picker->rect().center());
        const QPoint target = red.mapToGlobal(red.rect().center());
        // The button goes down here and stays down until the mouseup below, which makes the moves
        // between them a drag.
        Xdotool({"mousemove", "--sync", QString::number(picker.x()), QString::number(picker.y()), "mousedown", "1"});
        EXPECT_TRUE(PumpUntil([&] { return shown->IsPicking(); }));
        Xdotool({"mousemove", "--sync", QString::number(target.x()), QString::number(target.y())});
        // The colour has to follow the pointer during the drag, before the button is released.
        EXPECT_TRUE(PumpUntil([&] { return shown->m_crColor == RGB(200, 10, 20); }));
        Xdotool({"mouseup", "1"});
        EXPECT_TRUE(PumpUntil([&] { return !shown->IsPicking(); }));
        EXPECT_EQ(shown->m_rgbText->text(), QStringLiteral("200,10,20"));
        // The text puts red first, C8 0A 14, while the COLORREF for the same colour is 0x140AC8.
        EXPECT_EQ(shown->m_hexText->text(), QStringLiteral("C80A14"));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QImage shot = CaptureScreenRect(shown->frameGeometry()).toImage();
        const std::string file = std::filesystem::current_path() / "more_colors_x11.png";
        EXPECT_TRUE(shot.save(QString::fromStdString(file)));
        // The swatch shows the picked colour above the starting white.
        const QPoint swatch = shown->m_swatch->mapTo(shown, QPoint(shown->m_swatch->width() / 2, 8));
        // The swatch point is relative to the client area but the grab starts at the window frame.
        // The difference of the two corners adds the frame: a 4 pixel border and a 24 pixel title
        // would shift it by (4, 24).
        EXPECT_EQ(ToColorRef(shot.pixelColor(swatch + shown->geometry().topLeft() - shown->frameGeometry().topLeft())),
                  RGB(200, 10, 20));
        // Ends the modal loop, so the DoModal call below returns IDOK.
        shown->accept();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_crColor, RGB(200, 10, 20));
}

}  // namespace
