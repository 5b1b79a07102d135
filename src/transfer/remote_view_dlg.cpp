/*
 * Drives a viewing session from one timer. SetConnection starts the link and the timer; each tick
 * then checks that the session still runs, reconnects if needed, and asks for the next picture
 * once the last has been shown. Pictures go from the link to the decoder and come back to the
 * window's thread for display. Input takes the other way, from the picture through OnInput to
 * Forward, which tests the mask before each send. Disconnect and the destructor share m_ended, so
 * each session's end is reported once.
 */
#include "transfer/remote_view_dlg.h"

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "transfer/remote_assist_frames.h"
#include "transfer/remote_viewer_input.h"

#include <QCloseEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdint>

namespace {

// Milliseconds, in the same order as the labels of the rate menu, which picks them by index.
constexpr UINT kIntervals[] = {500, 800, 1000, 1200, 1500};
constexpr UINT kJpeg = 3;

QString Text(const char* gbk)
{
    return GbkToQString(gbk);
}


}  // namespace

CRemoteViewDlg::CRemoteViewDlg(QWidget* parent) : QWidget(parent, Qt::Window)
{
    CreateWindowHandle();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    // The picture is a member, not a heap child. Members are destroyed before the QWidget base, so
    // it has left the child list by the time the base deletes its children.
    m_screen.setParent(this);
    layout->addWidget(&m_screen);
    BuildMenu();
    m_screen.onInput = [this](QInputEvent* event) { OnInput(event); };
    m_link.onConnected = [this](BOOL connected) {
        // Widgets may be touched only in their own thread, so the result is queued to it. With the
        // dialog as context, calls still pending when it is destroyed are dropped.
        QMetaObject::invokeMethod(this, [this, connected] { OnConnected(connected); }, Qt::QueuedConnection);
    };
    m_link.onImage = [this](HGLOBAL block, UINT compression, UINT, UINT) { m_decoder.Submit(block, compression); };
    m_decoder.onDecoded = [this](QImage picture) {
        QMetaObject::invokeMethod(
            this,
            [this, picture] {
                if (!picture.isNull()) m_screen.SetImage(picture);
                // Called for a null picture too: OnTick asks for nothing while the decoder is
                // busy, so a failed decode must also release it.
                m_decoder.Shown();
            },
            Qt::QueuedConnection);
    };
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTick(); });
    resize(800, 600);
}

CRemoteViewDlg::~CRemoteViewDlg()
{
    m_timer.stop();
    m_link.Drop();
    if (!m_ended) {
        // m_ended starts as true, so a viewer that was never connected reports nothing here.
        m_ended = true;
        if (onEnded) onEnded(m_address);
    }
}

void CRemoteViewDlg::BuildMenu()
{
    QMenu* connection = m_menuBar->addMenu(Text("显示连接(&C)"));
    connection->addAction(Text("全屏幕(&F)  F10键来回切换"), this, [this] { ToggleFullScreen(); });
    connection->addAction(Text("退出远程协助(&E)"), this, [this] { close(); });
    QMenu* quality = m_menuBar->addMenu(Text("图像传送质量(&G)"));
    // The order is fixed by the mode numbers: item 0 sets mode 1, item 2 sets mode 3.
    const char* const colours[] = {"16色(图像质量一般,速度较好)", "256色(图像质量较好,速度一般)",
                                   "真彩色(图像质量最好,速度最慢)"};
    for (UINT i = 0; i < 3; ++i) {
        m_colourItems[i] = quality->addAction(Text(colours[i]), this, [this, i] { SetColourMode(i + 1); });
        m_colourItems[i]->setCheckable(true);
    }
    QMenu* compression = m_menuBar->addMenu(Text("图像压缩(&Y)"));
    m_rawItem = compression->addAction(Text("不压缩(&U)"), this, [this] { SetCompression(0); });
    m_jpegItem = compression->addAction(Text("JPG压缩"), this, [this] { SetCompression(kJpeg); });
    m_rawItem->setCheckable(true);
    m_jpegItem->setCheckable(true);
    QMenu* rate = m_menuBar->addMenu(Text("图像传送频率(P)"));
    const char* const rates[] = {"0.5秒", "0.8秒", "1.0秒", "1.2秒", "1.5秒"};
    for (int i = 0; i < 5; ++i)
        m_intervalItems[i] = rate->addAction(Text(rates[i]), this, [this, i] { SetInterval(kIntervals[i]); });
    m_intervalItems[5] = rate->addAction(Text("自定义"), this, [this] { AskInterval(); });
    for (QAction* item : m_intervalItems) item->setCheckable(true);
    UpdateMenuChecks();
}

void CRemoteViewDlg::UpdateMenuChecks()
{
    // Ticks are derived again from the settings after each change. A click toggles a checkable
    // item by itself, so choosing the item already set would otherwise clear its tick.
    for (UINT i = 0; i < 3; ++i) {
        m_colourItems[i]->setChecked(m_colourMode == i + 1);
        m_colourItems[i]->setEnabled(m_compression != kJpeg);
    }
    m_jpegItem->setChecked(m_compression == kJpeg);
    m_rawItem->setChecked(m_compression == 0);
    bool known = false;
    for (int i = 0; i < 5; ++i) {
        m_intervalItems[i]->setChecked(m_interval == kIntervals[i]);
        known = known || m_interval == kIntervals[i];
    }
    // An interval outside the presets, such as the initial 200, ticks the custom item.
    m_intervalItems[5]->setChecked(!known);
}

void CRemoteViewDlg::SetColourMode(UINT mode)
{
    m_colourMode = mode;
    UpdateMenuChecks();
}

void CRemoteViewDlg::SetCompression(UINT compression)
{
    m_compression = compression;
    // The earlier colour mode is not kept: going back to uncompressed pictures leaves mode 3 until
    // another is chosen.
    if (compression == kJpeg) m_colourMode = 3;
    UpdateMenuChecks();
}

void CRemoteViewDlg::SetInterval(UINT intervalMs)
{
    m_interval = intervalMs;
    // Only a running timer is restarted. Starting a stopped one would set an ended viewer ticking
    // again; SetConnection starts it with the stored interval.
    if (m_timer.isActive()) m_timer.start(static_cast<int>(m_interval));
    UpdateMenuChecks();
}

void CRemoteViewDlg::AskInterval()
{
    bool ok = false;
    const double seconds = QInputDialog::getDouble(this, Text("设置图像传送频率"), Text("图像传送频率为(秒/幅):"),
                                                   m_interval * 0.001, 0.01, 1e12, 2, &ok);
    if (ok) SetInterval(static_cast<UINT>(seconds * 1000));
}

void CRemoteViewDlg::SetConnection(DWORD address, UINT port, int colourDepth, UINT intervalMs)
{
    m_address = address;
    m_port = port;
    m_colourDepth = colourDepth;
    m_interval = intervalMs;
    // Arms the end report again for the new session.
    m_ended = false;
    m_missedTicks = 0;
    // Counts as the first attempt, so OnTick neither reconnects nor gives up within the next
    // kReconnectMs.
    m_lastConnectTick = GetTickCount();
    UpdateMenuChecks();
    m_link.Connect(address, port);
    m_timer.start(static_cast<int>(m_interval));
}

void CRemoteViewDlg::SetControlMask(int mask)
{
    m_inputMask = mask;
    // Only the full mask counts as control mode. A mask of 96 would forward keys, yet keep the
    // crossed pointer and let the wheel scroll locally.
    m_screen.SetControlMode(mask == kViewerEverything);
}

void CRemoteViewDlg::Reset()
{
    m_screen.SetImage(QImage());
    SetControlMask(kViewerWatching);
}

void CRemoteViewDlg::OnConnected(BOOL connected)
{
    if (connected) m_missedTicks = 0;
}

void CRemoteViewDlg::OnTick()
{
    if (m_ended) return;
    // Tested first, so that a session that is over is never reconnected.
    if (stillViewing && !stillViewing()) {
        Disconnect();
        return;
    }
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
    // gives 512 ms.
    if (!m_link.IsConnected() && !m_link.CommandsBusy() && now - m_lastConnectTick > kReconnectMs) {
        m_lastConnectTick = now;
        m_link.Connect(m_address, m_port);
    }
    // No picture is asked for while the last one is still decoded or waits to be shown.
    if (m_link.IsConnected() && !m_decoder.Busy() && ViewerMayForward(m_inputMask, kAssistFrame))
        m_link.RequestImage(m_colourMode, m_compression);
    m_missedTicks = m_link.IsConnected() ? 0 : m_missedTicks + 1;
    // Six missed ticks at 500 ms are only 3 seconds, so the time since the last attempt must also
    // exceed kReconnectMs. An attempt made in this very tick sets that time to zero, so the viewer
    // does not end in the same tick.
    if (m_missedTicks >= kMissedTicksToEnd && now - m_lastConnectTick > kReconnectMs) Disconnect();
}

void CRemoteViewDlg::Disconnect()
{
    m_timer.stop();
    m_link.Leave();
    hide();
    if (m_ended) return;
    // Set before the callback, so that a call back into Disconnect or the later destruction does
    // not report the end again.
    m_ended = true;
    if (onEnded) onEnded(m_address);
}

void CRemoteViewDlg::ToggleFullScreen()
{
    m_fullScreen = !m_fullScreen;
    // With the menu bar hidden, the F10 handling in OnInput is the way back.
    m_menuBar->setVisible(!m_fullScreen);
    m_screen.SetFullScreen(m_fullScreen);
    if (m_fullScreen)
        showFullScreen();
    else
        showMaximized();
}

void CRemoteViewDlg::closeEvent(QCloseEvent* event)
{
    // The close is refused whatever the answer: on yes, Disconnect hides the window itself, so the
    // object stays usable for another SetConnection. The menu's exit item calls close and so asks
    // the same question.
    event->ignore();
    if (MessageBox(GetSafeHwnd(), "您是否关闭此远程协助窗口,关闭的话将退出远程协助.", "提示",
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Disconnect();
}

void CRemoteViewDlg::Forward(BYTE command, UINT first, UINT second, UINT third, int argumentCount)
{
    // The mask is read at each send, so a withdrawn grant takes effect with the next event.
    if (ViewerMayForward(m_inputMask, command)) m_link.SendInput(command, first, second, third, argumentCount);
}

void CRemoteViewDlg::OnInput(QInputEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = m_screen.RemotePoint(mouse->position().toPoint());
            // A drag past the left or top edge gives negative positions; cast unclamped, -5 would
            // become 4294967291.
            const UINT x = static_cast<UINT>(std::max(0, at.x())), y = static_cast<UINT>(std::max(0, at.y()));
            if (event->type() == QEvent::MouseMove) {
                Forward(kAssistMouseMove, x, y, 0, 2);
                return;
            }
            const bool left = mouse->button() == Qt::LeftButton;
            if (!left && mouse->button() != Qt::RightButton) return;
            // The pointer goes to the spot first; the press of a double click is the second click's,
            // so that the remote side sees two clicks, as the helper made them.
            Forward(kAssistMouseMove, x, y, 0, 2);
            if (event->type() == QEvent::MouseButtonRelease)
                Forward(left ? kAssistLeftUp : kAssistRightUp, x, y, 0, 3);
            else
                Forward(left ? kAssistLeftDown : kAssistRightDown, x, y, 0, 3);
            return;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint at = m_screen.RemotePoint(wheel->position().toPoint());
            Forward(kAssistWheel, static_cast<UINT>(std::max(0, at.x())), static_cast<UINT>(std::max(0, at.y())),
                    static_cast<UINT>(static_cast<std::uint16_t>(wheel->angleDelta().y())), 3);
            return;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool down = event->type() == QEvent::KeyPress;
            // Auto-repeat is left out, or holding the key would flip the window back and forth.
            // F10 is then forwarded like other keys if the mask allows it.
            if (down && key->key() == Qt::Key_F10 && !key->isAutoRepeat()) ToggleFullScreen();
            const BYTE code = RemoteKeyOfQtKey(key->key());
            if (code != 0) Forward(down ? kAssistKeyDown : kAssistKeyUp, code, key->nativeModifiers(), 0, 2);
            return;
        }
        default:
            return;
    }
}

void CRemoteViewDlg::keyPressEvent(QKeyEvent* event)
{
    // Keys arrive here when the dialog itself has the focus; the picture passes its own through
    // onInput.
    OnInput(event);
}

void CRemoteViewDlg::keyReleaseEvent(QKeyEvent* event)
{
    OnInput(event);
}
