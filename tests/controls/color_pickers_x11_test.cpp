// The colour pickers on a real X server: a window with the honeycomb palette and a drop-down colour
// button whose grid is open below it. The screenshot (color_pickers_x11.png in the working folder) is
// checked by regions and colours.
#include "controls/color_math.h"
#include "controls/fo_drop_color_button.h"
#include "controls/fo_palette_wnd.h"
#include "controls/screen_capture.h"
#include "controls/win_rect.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <filesystem>

namespace {

bool Exposed(QWidget& widget)
{
    return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed();
}

TEST(ColorPickersOnScreen, HoneycombAndOpenDropDownShowTheirColours)
{
    ASSERT_NE(QGuiApplication::platformName(), "offscreen");
    MessageRecorder window;
    window.setWindowTitle(QStringLiteral("Colours"));
    window.setGeometry(40, 40, 520, 320);
    CFODropPaletteWnd honeycomb;
    ASSERT_TRUE(honeycomb.Create(WS_CHILD | WS_VISIBLE, QRect(10, 10, 290, 300), &window, 0xFFFFFF, FALSE));
    honeycomb.Palette()->SetShowCustom(FALSE);
    honeycomb.Palette()->SetFrameStyle(14);
    honeycomb.Palette()->Layout();
    honeycomb.Palette()->SetCurrent(honeycomb.Palette()->Cells()[3].GetColor());
    CFODropColorButton button(1001, &window);
    button.setGeometry(320, 10, 120, 20);
    button.AdjustSize();
    button.SetColor(0x0000FF);
    window.show();

    QElapsedTimer waited;
    waited.start();
    while (!Exposed(window) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    button.OpenPopup();
    ASSERT_NE(button.Popup(), nullptr);
    while (!Exposed(*button.Popup()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const QRect area = window.frameGeometry().united(button.Popup()->geometry());
    const QPoint honeycombOrigin = honeycomb.mapToGlobal(QPoint(0, 0)) - area.topLeft();
    const QPoint popupOrigin = button.Popup()->geometry().topLeft() - area.topLeft();
    const CFOColorCellObj& red = button.Popup()->Palette()->Cells()[17];
    QImage shot;
    // The server draws in its own time: grab until the open grid's red cell shows.
    while (waited.elapsed() < 8000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        shot = CaptureScreenRect(area).toImage();
        if (!shot.isNull() && ToColorRef(shot.pixelColor(popupOrigin + ToQRect(red.m_rect).center())) == 0x0000FF)
            break;
    }
    ASSERT_FALSE(shot.isNull());
    const std::string file = std::filesystem::current_path() / "color_pickers_x11.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(file)));
    RecordProperty("screenshot", file);

    // The grid opens below the button, its cells in their colours.
    EXPECT_EQ(button.Popup()->geometry().top(), button.mapToGlobal(QPoint(0, button.height())).y());
    for (int cell : {0, 17, 20, 40, 47}) {
        const CFOColorCellObj& c = button.Popup()->Palette()->Cells()[cell];
        EXPECT_EQ(ToColorRef(shot.pixelColor(popupOrigin + ToQRect(c.m_rect).center())), c.GetColor()) << cell;
    }
    // The honeycomb: its white centre and cells of each ring, the greys below.
    const std::vector<CFOColorCellObj>& cells = honeycomb.Palette()->Cells();
    for (int cell : {0, 1, 7, 19, 37, 61, 91, 126, 130, 143}) {
        const QPoint centre = honeycombOrigin + ToQRect(cells[cell].GetBounds()).center();
        EXPECT_EQ(ToColorRef(shot.pixelColor(centre)), cells[cell].GetColor()) << cell;
    }
}

}  // namespace
