/*
 * Shows a frozen picture of the desktop in a frameless window, lets the user select a part of it
 * and hands that part back. RunScreenCapture grabs the desktop and calls DoModal, which blocks in
 * its own event loop until Finish stores a result and ends it. The mouse and key handlers feed
 * m_selection, which holds the state of the selection, and then refresh the tip and repaint. A
 * script that has been set replaces this whole path.
 */
#include "media/screen_capture_dlg.h"

#include "controls/color_math.h"
#include "desktop/screen_grab.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QClipboard>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

constexpr QSize kTipSize(172, 146);
constexpr int kTipMargin = 10;
constexpr QRgb kInfoGrey = 0xFF939393;

QFont SongFont(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

CCaptureTipEdit::CCaptureTipEdit(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("1160"));
    resize(kTipSize);
    // Without tracking, Qt sends moves only while a button is held, and the panel would not step
    // aside for a hovering pointer.
    setMouseTracking(true);
    setFont(SongFont(12));
}

void CCaptureTipEdit::SetText(const QString& text)
{
    // The tip is set again on every mouse move, so unchanged text skips the measuring and
    // repainting.
    if (text == m_text) return;
    m_text = text;
    // The panel grows downward when the font needs more room than its picture.
    const QRect needed = fontMetrics().boundingRect(QRect(0, 0, kTipSize.width(), 1000),
                                                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
    // Text 100 pixels high keeps the panel at 146; text 160 high makes it 164.
    resize(kTipSize.width(), std::max(kTipSize.height(), needed.height() + 4));
    update();
}

void CCaptureTipEdit::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    QLinearGradient face(0, 0, 0, height());
    face.setColorAt(0, QColor(0xD6, 0xE8, 0xFF));
    face.setColorAt(1, QColor(0x9C, 0xC3, 0xF5));
    dc.fillRect(rect(), face);
    dc.fillRect(QRect(0, 0, width(), 24), QColor(0x2B, 0x64, 0xC8));
    dc.setPen(Qt::white);
    dc.drawText(QRect(8, 0, width() - 8, 24), Qt::AlignVCenter | Qt::AlignLeft, GbkToQString("截图"));
    dc.setPen(QColor(0x33, 0x33, 0x33));
    // A one-pixel outline reaches one pixel beyond the rectangle it is given, so the right and
    // bottom edges are drawn in by one to stay visible.
    dc.drawRect(rect().adjusted(0, 0, -1, -1));
    dc.setPen(Qt::black);
    dc.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

// Jumps to the other top corner whenever the pointer touches the panel, so that it does not cover
// what the user wants to select. On a parent 1920 wide the right-hand place starts at 1740, and
// the 172 wide panel ends 8 pixels before the edge.
void CCaptureTipEdit::mouseMoveEvent(QMouseEvent* event)
{
    const int screenWidth = parentWidget() != nullptr ? parentWidget()->width() : 0;
    if (m_onRight)
        move(kTipMargin, kTipMargin);
    else
        move(screenWidth - 180, kTipMargin);
    m_onRight = !m_onRight;
    QWidget::mouseMoveEvent(event);
}

CScreenCaptureDlg::CScreenCaptureDlg(QImage frozen, QPoint origin)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint),
      m_frozen(std::move(frozen)),
      m_origin(origin)
{
    setObjectName(QStringLiteral("106"));
    setWindowTitle(GbkToQString("截图"));
    // paintEvent covers the window with the frozen picture, so Qt need not clear the background
    // first. This holds because DoModal gives the window the picture's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    m_tip = new CCaptureTipEdit(this);
    m_tip->move(kTipMargin, kTipMargin);
}

CScreenCaptureDlg::~CScreenCaptureDlg() = default;

int CScreenCaptureDlg::DoModal()
{
    if (m_frozen.isNull()) {
        MessageBox(nullptr, "创建一个与屏幕设备描述表兼容的位图失败!", "提示", MB_OK);
        return IDCANCEL;
    }
    setGeometry(QRect(m_origin, m_frozen.size()));
    UpdateTipText();
    show();
    raise();
    activateWindow();
    // The window bypasses the X11 window manager, which therefore gives it no keyboard focus; the
    // grab is what lets Escape arrive.
    grabKeyboard();
    QEventLoop loop;
    m_loop = &loop;
    // Cancel is the result unless Finish sets another, also when the loop ends in some other way.
    m_result = IDCANCEL;
    loop.exec();
    // The loop lives on this stack frame, so the pointer is cleared before a later Finish could
    // use it.
    m_loop = nullptr;
    releaseKeyboard();
    hide();
    return m_result;
}

void CScreenCaptureDlg::Finish(int result)
{
    m_result = result;
    if (m_loop != nullptr) m_loop->exit(0);
}

void CScreenCaptureDlg::UpdateTipText()
{
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    // Window coordinates serve as picture coordinates, since the picture is drawn at 0,0. The
    // colour comes from the frozen picture, not the live screen, and is 0 when the pointer lies
    // outside it.
    const COLORREF pixel = m_frozen.valid(cursor) ? ToColorRef(QColor(m_frozen.pixel(cursor))) : 0;
    QString text = GbkToQString(m_selection.TipText(pixel));
    m_tip->SetText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void CScreenCaptureDlg::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.drawImage(0, 0, m_frozen);
    if (m_selection.ButtonDown() && m_selection.HasSelection()) DrawSelectionInfo(dc);
    if (m_selection.HasSelection()) m_selection.Tracker().Draw(dc);
}

void CScreenCaptureDlg::DrawSelectionInfo(QPainter& dc)
{
    RECT selection = m_selection.Tracker().m_rect;
    // A drag up or to the left leaves the edges reversed. Only this copy is put in order: left 300
    // and right 100 become 100 and 300, then 99 and 301 once widened.
    if (selection.left > selection.right) std::swap(selection.left, selection.right);
    if (selection.top > selection.bottom) std::swap(selection.top, selection.bottom);
    const RECT shown{selection.left - 1, selection.top - 1, selection.right + 1, selection.bottom + 1};
    const QFont font = SongFont(12);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height() + metrics.leading();
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    const QRect box = CaptureSelection::InfoBox(cursor, metrics.horizontalAdvance(GbkToQString("顶点位置  ")),
                                                lineHeight, width());
    dc.setFont(font);
    dc.setPen(QColor::fromRgb(kInfoGrey));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(box.adjusted(0, 0, -1, -1));
    for (int line = 0; line < 6; ++line)
        dc.drawText(QPoint(box.left(), box.top() + 2 + line * lineHeight + metrics.ascent()),
                    GbkToQString(CaptureSelection::InfoLine(line, shown, cursor)));
}

void CScreenCaptureDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    if (m_selection.OnLButtonDown(point) == CaptureSelection::Press::kTrack) {
        // The drag follows the mouse itself and swallows the release.
        m_selection.Tracker().Track(this, POINT{point.x(), point.y()}, TRUE);
        m_selection.OnLButtonUp();
    }
    update();
}

void CScreenCaptureDlg::mouseMoveEvent(QMouseEvent* event)
{
    m_selection.OnMouseMove(event->position().toPoint());
    if (m_selection.HasSelection() && !m_selection.Drawing()) {
        // When the tracker sets no cursor of its own, the cross is put back; otherwise the shape
        // from the last handle would linger.
        if (!m_selection.Tracker().SetCursor(this, POINT{event->position().toPoint().x(), event->position().toPoint().y()}))
            setCursor(Qt::CrossCursor);
    }
    UpdateTipText();
    update();
}

void CScreenCaptureDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A right click ends the tool only if the selection says so; otherwise it stays open and
        // is refreshed.
        m_selection.OnLButtonUp();
    } else if (event->button() == Qt::RightButton && m_selection.OnRButtonUp()) {
        Finish(IDCANCEL);
        return;
    }
    UpdateTipText();
    update();
}

void CScreenCaptureDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_selection.DoubleClickCopies(event->position().toPoint())) return;
    // Copied from the frozen picture, so the selection frame, the info box and the tip never
    // appear in the result.
    m_picture = CaptureSelection::CopyRect(m_frozen, m_selection.Tracker().m_rect);
    if (!m_picture.isNull())
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(m_picture);
    Finish(IDOK);
}

void CScreenCaptureDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
    // Escape follows the same pattern: false from OnCancel keeps the tool open.
    if (m_selection.OnCancel()) {
        Finish(IDCANCEL);
        return;
    }
    UpdateTipText();
    update();
}

namespace {

ScreenCaptureScript& CaptureScript()
{
    // Built on first use, so a script can be set at any point of start-up.
    static ScreenCaptureScript script;
    return script;
}

}  // namespace

void SetScreenCaptureScript(ScreenCaptureScript script)
{
    CaptureScript() = std::move(script);
}

int RunScreenCapture(QImage* picture)
{
    // The script receives the caller's pointer as it is, which may be null.
    if (CaptureScript()) return CaptureScript()(picture);
    const DesktopGrab grab = GrabDesktop();
    // Only an unsupported desktop is reported here; a grab that comes back with a null picture
    // gets its message from DoModal.
    if (grab.result == GrabResult::kNotSupported) {
        MessageBox(nullptr, "此桌面环境不允许程序读取屏幕图像(Wayland),无法截图。", "提示", MB_OK);
        return IDCANCEL;
    }
    CScreenCaptureDlg tool(grab.picture, grab.origin);
    const int result = tool.DoModal();
    // The caller's picture is written only on IDOK and keeps its content after a cancel.
    if (result == IDOK && picture != nullptr) *picture = tool.Picture();
    return result;
}
