/*
 * Takes a picture of the screen for a chat window and delivers it to the doodle board or to the
 * input box, and serves the two-item menu that decides whether the window hides meanwhile.
 * RunCaptureCommand routes a window's command ids to both. The choice lives in one field,
 * CaptureSrnShowWnd, which the menu writes and the next capture reads.
 */
#include "chat/chat_capture.h"

#include "chat/doodle_input_area.h"
#include "chat/msg_rich_edit.h"
#include "common/random_id.h"
#include "common/settings.h"
#include "controls/icon_menu.h"
#include "media/screen_capture_dlg.h"
#include "platform/message_box.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace {

constexpr int kRepaintPasses = 10;
constexpr unsigned long kRepaintPauseMs = 5;

// Lets the desktop repaint where the hidden window stood before the screen is frozen.
void LetDesktopRepaint()
{
    // Ten passes of 5 ms give the desktop at least 50 ms, and the events handled meanwhile can run
    // other code of the program.
    for (int pass = 0; pass < kRepaintPasses; ++pass) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(kRepaintPauseMs);
    }
}

}  // namespace

BOOL CaptureScreenInto(const CaptureTarget& target)
{
    if (target.window == nullptr || target.input == nullptr) return FALSE;
    if (target.doodle != nullptr) target.doodle->Board().SaveUndoSnapshot();
    // Events run during the wait and could destroy the window, so a guarded pointer watches it;
    // once it is null, nothing more of target is touched.
    QPointer<QWidget> window = target.window;
    const bool hide = target.settings != nullptr && target.settings->CaptureSrnShowWnd == 0 && window->isVisible();
    if (hide) {
        window->hide();
        LetDesktopRepaint();
    }
    QImage picture;
    const int result = RunScreenCapture(&picture);
    if (window.isNull()) return FALSE;
    // Comes before the result check, so a cancelled capture brings the window back too.
    if (hide) window->show();
    if (result != IDOK || picture.isNull()) return FALSE;
    if (target.doodle != nullptr) {
        target.doodle->SendCommand(kDoodleUndo, 0);
        target.doodle->Board().PasteBitmap(picture, TRUE);
        return TRUE;
    }
    target.input->InsertBitmap(picture, MakeRandomId());
    target.input->setFocus();
    return TRUE;
}

std::unique_ptr<QMenu> BuildCaptureOptionsMenu()
{
    return BuildMenu({MenuCommand(kCaptureHideWindow, "截图时隐藏当前窗口"), MenuSeparator(),
                      MenuCommand(kCaptureShowWindow, "截图时显示当前窗口")});
}

// The two items exclude each other: 0 marks the hiding item, 1 or another value the showing one.
CommandState CaptureOptionState(const CSettings* settings, UINT id)
{
    if (settings == nullptr) return {false, false};
    if (id == kCaptureHideWindow) return {true, settings->CaptureSrnShowWnd == 0};
    if (id == kCaptureShowWindow) return {true, settings->CaptureSrnShowWnd != 0};
    return {false, false};
}

BOOL SwitchCaptureOption(CSettings* settings, UINT id)
{
    if (settings == nullptr || (id != kCaptureHideWindow && id != kCaptureShowWindow)) return FALSE;
    settings->CaptureSrnShowWnd = id == kCaptureShowWindow ? 1 : 0;
    return TRUE;
}

UINT TrackCaptureOptions(const QWidget& button, const CSettings* settings, const std::function<void(QMenu*)>& look)
{
    const std::unique_ptr<QMenu> menu = BuildCaptureOptionsMenu();
    UpdateMenuStates(menu.get(), [settings](UINT id) { return CaptureOptionState(settings, id); });
    if (look) look(menu.get());
    return TrackChatMenu(menu.get(), button.mapToGlobal(QPoint(0, button.height())));
}

BOOL RunCaptureCommand(UINT id, const CaptureButtons& buttons, const CaptureTarget& target, CSettings* settings,
                       const std::function<void(QMenu*)>& look)
{
    if (id == buttons.capture) {
        CaptureScreenInto(target);
        return TRUE;
    }
    if (id == buttons.options && buttons.optionsButton != nullptr) {
        // A dismissed menu yields 0, which SwitchCaptureOption refuses, so the setting stays; the
        // command still counts as handled.
        SwitchCaptureOption(settings, TrackCaptureOptions(*buttons.optionsButton, settings, look));
        return TRUE;
    }
    return SwitchCaptureOption(settings, id);
}
