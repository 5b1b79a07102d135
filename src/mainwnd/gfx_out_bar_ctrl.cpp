/*
 * Lays out a stack of captions around one visible body and switches bodies on a click or a call.
 * All geometry comes from CaptionRect and InsideRect, which work in client coordinates inside the
 * frame edge; painting, hit testing and the slide share them. SetSelFolder photographs the old
 * state, swaps the real bodies at once, tells the owner, and then lets a label above the bodies
 * play the pictures. The timer moves m_slide on until EndSlide drops it and hides the label.
 * Whatever changes the size, the folders or the selection calls EndSlide first, because the
 * pictures fit only one layout.
 */
#include "mainwnd/gfx_out_bar_ctrl.h"

#include "common/settings.h"
#include "controls/app_settings.h"
#include "controls/drawing_kit.h"
#include "desktop/widget_windows.h"
#include "platform/text_encoding.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr COLORREF kCaptionRestColor = 0xFFFFFF;
constexpr COLORREF kCaptionTextColorWithoutSettings = 0x933E1E;

COLORREF CaptionTextColor()
{
    const CSettings* settings = AppSettings();
    return settings != nullptr ? settings->ChatFontColor : kCaptionTextColorWithoutSettings;
}

// RECT's right and bottom lie one past the last pixel, whereas QRect::right() and bottom() name
// the last pixel itself, hence the sums.
void ToRect(const QRect& rect, RECT* out)
{
    *out = {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

}  // namespace

// One folder change in pictures: the bar as it was, the two rendered strips that slide over it, and
// where the boundary between them is.
struct CGfxOutBarCtrl::Slide {
    QImage base;   // the client area before the change
    QImage upper;  // drawn above the boundary, its row 0 at upperOrigin
    QImage lower;  // drawn from the boundary down, from its row 0
    int upperOrigin = 0;
    QRect region;  // client rows the frames redraw
    int boundary = 0;
    int step = 0;   // added to the boundary after each frame
    int limit = 0;  // the boundary must stay beyond it (below it when moving up, above when down)

    // The comparison is strict, so a boundary that has reached the limit gets no frame of its own.
    // The sign of step tells the direction.
    bool HasFrame() const { return step < 0 ? boundary > limit : boundary < limit; }
};

CGfxOutBarCtrl::CGfxOutBarCtrl(QWidget* parent)
    : QFrame(parent), m_backgroundColor(GetSysColor(COLOR_BACKGROUND))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    // Qt does not clear the background before paintEvent, which avoids flicker but leaves the
    // painting of every uncovered pixel to this class.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events come only while a button is held, and the hand cursor over
    // captions would not appear.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    connect(&m_slideTimer, &QTimer::timeout, this, [this] { StepAnimation(); });
}

CGfxOutBarCtrl::~CGfxOutBarCtrl() = default;

BOOL CGfxOutBarCtrl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id, DWORD flags)
{
    if (GetSafeHwnd() != nullptr) return FALSE;
    m_flags = flags;
    m_controlId = id;
    // Reparenting hides a widget, so visibility is settled last, from the style; the geometry
    // comes after it because it is relative to the new parent.
    setParent(parent);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (!CreateWindowHandle()) return FALSE;
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

int CGfxOutBarCtrl::AddFolderBar(const char* caption, QWidget* body, DWORD data)
{
    auto folder = std::make_unique<OutBarFolder>();
    if (caption != nullptr) folder->caption = caption;
    folder->data = data;
    folder->body = body;
    m_folders.push_back(std::move(folder));
    return GetFolderCount() - 1;
}

void CGfxOutBarCtrl::RemoveFolder(int folder)
{
    if (folder < 0 || folder >= GetFolderCount()) return;
    EndSlide();
    // The index of a caption held down may name another folder after the erase, so the press is
    // forgotten.
    m_trackedFolder = -1;
    const bool wasSelected = folder == m_selectedFolder;
    m_folders.erase(m_folders.begin() + folder);
    // Keeps the same folder selected under its new index: with folder 3 selected, taking out
    // folder 1 makes it 2.
    if (folder < m_selectedFolder) --m_selectedFolder;
    if (wasSelected) {
        m_selectedFolder = 0;
        // Null when the last folder has just gone; the selected index is then 0 with no folder
        // behind it.
        if (QWidget* body = GetFolderChild(0)) {
            MoveBody(body, InsideRect(0));
            body->show();
        }
    }
    update();
}

std::string CGfxOutBarCtrl::GetFolderText(int folder) const
{
    if (folder < 0 || folder >= GetFolderCount()) return {};
    return m_folders[folder]->caption;
}

void CGfxOutBarCtrl::SetFolderText(int folder, const char* text)
{
    if (folder < 0 || folder >= GetFolderCount()) return;
    m_folders[folder]->caption = text != nullptr ? text : "";
}

QWidget* CGfxOutBarCtrl::GetFolderChild(int folder) const
{
    // With no folders the selected index 0 is not below the count 0, so the next test returns null
    // here as well.
    if (folder < 0) folder = m_selectedFolder;
    if (folder >= GetFolderCount()) return nullptr;
    return m_folders[folder]->body;
}

void CGfxOutBarCtrl::SetFolderColors(COLORREF frame, COLORREF top, COLORREF bottom, COLORREF pressedBottom)
{
    m_frameColor = frame;
    m_gradientTopColor = top;
    m_gradientBottomColor = bottom;
    m_pressedBottomColor = pressedBottom;
}

QRect CGfxOutBarCtrl::ClientRect() const
{
    return QRect(QPoint(0, 0), contentsRect().size());
}

QPoint CGfxOutBarCtrl::ClientPoint(const QPointF& widgetPoint) const
{
    return widgetPoint.toPoint() - contentsRect().topLeft();
}

// The captions up to the selected one hang from the top (the first one pixel above the client
// area); the others stand on the bottom.
QRect CGfxOutBarCtrl::CaptionRect(int folder, int selected) const
{
    // Example: height 400, captions of 22, three folders, folder 0 selected. Folder 0 stands at
    // -1, folder 1 at 400 - 44 = 356 and folder 2 at 400 - 22 = 378. Selecting folder 1 moves its
    // caption up to 21.
    const QRect client = ClientRect();
    const int h = m_captionHeight;
    const int top = folder <= selected ? h * folder - 1 : client.height() - h * (GetFolderCount() - folder);
    return QRect(0, top, client.width(), h);
}

// In the same example the space runs from 21 to 356, and with folder 1 selected from 43 to 378:
// 335 rows both times. The height does not depend on the selection, which lets the slide's strips
// match in size. Without folders it is the whole client area.
QRect CGfxOutBarCtrl::InsideRect(int selected) const
{
    const QRect client = ClientRect();
    const int n = GetFolderCount();
    if (n == 0) return client;
    const int top = m_captionHeight * (selected + 1) - 1;
    const int bottom = client.height() - m_captionHeight * (n - selected - 1);
    return QRect(0, top, client.width(), bottom - top);
}

BOOL CGfxOutBarCtrl::GetFolderRect(int folder, RECT* out) const
{
    if (folder < 0 || folder >= GetFolderCount()) return FALSE;
    ToRect(CaptionRect(folder, m_selectedFolder), out);
    return TRUE;
}

void CGfxOutBarCtrl::GetInsideRect(RECT* out) const
{
    ToRect(InsideRect(m_selectedFolder), out);
}

int CGfxOutBarCtrl::HitTestFolder(POINT point) const
{
    // Should captions overlap in a very low bar, the lowest index wins.
    for (int i = 0; i < GetFolderCount(); ++i)
        if (CaptionRect(i, m_selectedFolder).contains(QPoint(point.x, point.y))) return i;
    return -1;
}

void CGfxOutBarCtrl::MoveBody(QWidget* body, const QRect& inside) const
{
    // Child widgets are placed in widget coordinates, so the frame edge is added back to the
    // client rectangle.
    body->setGeometry(inside.translated(contentsRect().topLeft()));
}

void CGfxOutBarCtrl::InvalidateCaption(int folder)
{
    update(CaptionRect(folder, m_selectedFolder).translated(contentsRect().topLeft()));
}

void CGfxOutBarCtrl::SetSelFolder(int folder)
{
    if (folder < 0 || folder >= GetFolderCount()) return;
    EndSlide();
    const int old = m_selectedFolder;
    // The pictures are taken before anything moves, while the old folder still shows.
    if (folder != old && (m_flags & FOLDERBAR_ANIMATE) && m_animationDelay >= 0 && old < GetFolderCount())
        StartSlide(old, folder);
    // Selecting the current folder again runs through here too: its body is hidden, put in place
    // and shown, and the owner is told once more.
    if (QWidget* body = GetFolderChild(old)) body->hide();
    m_selectedFolder = folder;
    if (QWidget* body = m_folders[folder]->body) {
        MoveBody(body, InsideRect(folder));
        body->show();
    }
    ::SendMessage(m_owner != nullptr ? m_owner : WindowOfWidget(parentWidget()), WM_FOLDERBAR_SELECTED,
                  FOLDERBAR_SELECTED_CODE, folder);
    update();
    // Tested only after the message, because SendMessage returns when the owner's handler is done,
    // and that handler may have ended the slide by changing the bar again. It is also null when no
    // slide was started.
    if (m_slide == nullptr) return;
    // The first frame covers the bodies at once; waiting for the timer would let the finished
    // state flash up before the slide.
    ShowSlideFrame();
    m_slideTimer.start(m_animationDelay);
}

void CGfxOutBarCtrl::DrawCaption(QPainter& dc, const QRect& rect, const std::string& caption,
                                 bool pressed) const
{
    dc.fillRect(rect, ToQColor(kCaptionRestColor));
    // Each layer lies one pixel further in: a caption of 100 by 22 has a frame of 98 by 20 and a
    // gradient face of 96 by 18.
    const QRect frame = rect.adjusted(1, 1, -1, -1);
    {
        CPenSelector pen(dc, m_frameColor);
        CBrushSelector brush(dc, kCaptionRestColor);
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, so both are reduced by one.
        dc.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    const QRect face = frame.adjusted(1, 1, -1, -1);
    GradientFillRect(dc, face, GRADIENT_VERTICAL, m_gradientTopColor,
                     pressed ? m_pressedBottomColor : m_gradientBottomColor);
    CStockFontSelector font(dc, DEFAULT_GUI_FONT, CaptionTextColor());
    dc.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, GbkToQString(caption));
}

void CGfxOutBarCtrl::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter target(this);
    CBufferedDC dc(target, contentsRect());
    dc.translate(contentsRect().topLeft());
    // Only an empty folder needs its space filled, since a body covers that area itself.
    if (GetFolderChild() == nullptr) dc.fillRect(InsideRect(m_selectedFolder), ToQColor(m_backgroundColor));
    for (int i = 0; i < GetFolderCount(); ++i)
        DrawCaption(dc, CaptionRect(i, m_selectedFolder), m_folders[i]->caption,
                    i == m_trackedFolder && m_trackedPressed);
}

void CGfxOutBarCtrl::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    EndSlide();
    if (m_slideLayer != nullptr) m_slideLayer->setGeometry(contentsRect());
    const QRect inside = InsideRect(m_selectedFolder);
    // Hidden bodies are resized as well. Their size is right for any selection, and SetSelFolder
    // corrects the position when one is shown.
    for (const auto& folder : m_folders)
        if (folder->body != nullptr) MoveBody(folder->body, inside);
}

// A folder's picture as it will slide: optionally its caption at rest in the first rows, its body
// under it; strip size: the body's width by two captions plus the body's height.
QImage CGfxOutBarCtrl::RenderCaptionAndBody(int folder, int selected, bool withCaption) const
{
    const QRect inside = InsideRect(selected);
    // The height leaves room for the caption and the body with one caption height to spare; rows
    // that nothing draws on keep the background colour.
    QImage image(inside.width(), 2 * m_captionHeight + inside.height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(ToQColor(m_backgroundColor));
    QPainter dc(&image);
    int bodyTop = 0;
    if (withCaption) {
        DrawCaption(dc, QRect(0, 0, inside.width(), m_captionHeight), m_folders[folder]->caption, false);
        bodyTop = m_captionHeight;
    }
    // render also draws a hidden widget, so the new folder can be pictured before it is shown.
    if (QWidget* body = m_folders[folder]->body) body->render(&dc, QPoint(0, bodyTop));
    return image;
}

// Moving down the bar, the new folder's caption rises with its body from the bottom over the old
// body; moving up, the old folder's caption sinks with its body and uncovers the new body.
void CGfxOutBarCtrl::StartSlide(int from, int to)
{
    auto slide = std::make_unique<Slide>();
    const QRect inside = InsideRect(from);
    const QRect fromCaption = CaptionRect(from, from);
    slide->base = grab(contentsRect()).toImage();
    // The new body gets its final size while still hidden; otherwise its picture would show the
    // layout of an older size.
    if (QWidget* body = m_folders[to]->body) MoveBody(body, InsideRect(to));
    // Height 400, captions of 22, three folders, from 0 to 1: the boundary starts at 356 - 22 =
    // 334 and rises by 22 while above 21, the new caption's final place. The last of 15 frames has
    // it at 26. The region runs from 21 to 378, the old body plus the caption row under it.
    if (to > from) {
        slide->upper = RenderCaptionAndBody(from, from, false);
        slide->upperOrigin = inside.top();
        slide->lower = RenderCaptionAndBody(to, to, true);
        slide->region = QRect(0, inside.top(), inside.width(), inside.height() + m_captionHeight);
        slide->boundary = CaptionRect(to, from).top() - m_captionHeight;
        slide->step = -m_captionHeight;
        slide->limit = inside.top();
    } else {
        slide->upper = RenderCaptionAndBody(to, to, false);
        slide->upperOrigin = InsideRect(to).top();
        slide->lower = RenderCaptionAndBody(from, from, true);
        slide->region = QRect(0, fromCaption.top(), inside.width(), inside.bottom() + 1 - fromCaption.top());
        // The way back from 1 to 0 in that example: the boundary starts at 21 + 1 = 22 and sinks
        // by 22 while below 378 - 22 = 356, where the old caption will rest. The last of 16 frames
        // has it at 352.
        slide->boundary = fromCaption.top() + 1;
        slide->step = m_captionHeight;
        slide->limit = inside.bottom() + 1 - m_captionHeight;
    }
    // In a bar too low for even one frame m_slide stays null, and the folder changes without a
    // slide.
    if (!slide->HasFrame()) return;
    m_slide = std::move(slide);
    if (m_slideLayer == nullptr) m_slideLayer = new QLabel(this);
    m_slideLayer->setGeometry(contentsRect());
}

void CGfxOutBarCtrl::ShowSlideFrame()
{
    const Slide& slide = *m_slide;
    // QImage shares its pixels until one copy is painted on, so drawing on the frame leaves
    // slide.base intact for the next one.
    QImage frame = slide.base;
    QPainter dc(&frame);
    dc.fillRect(slide.region, ToQColor(m_backgroundColor));
    // The boundary is kept within the region so that neither clip rectangle gets a negative
    // height.
    const int split = std::clamp(slide.boundary, slide.region.top(), slide.region.bottom() + 1);
    dc.setClipRect(QRect(0, slide.region.top(), slide.region.width(), split - slide.region.top()));
    // The upper strip stays at a fixed origin and is only covered or uncovered; the lower strip
    // travels with the boundary.
    dc.drawImage(0, slide.upperOrigin, slide.upper);
    dc.setClipRect(QRect(0, split, slide.region.width(), slide.region.bottom() + 1 - split));
    dc.drawImage(0, slide.boundary, slide.lower);
    dc.end();
    m_slideLayer->setPixmap(QPixmap::fromImage(frame));
    // The bodies are siblings of the label, and one shown later could otherwise lie above it.
    m_slideLayer->raise();
    m_slideLayer->show();
}

BOOL CGfxOutBarCtrl::StepAnimation()
{
    if (m_slide == nullptr) return FALSE;
    // Advances before drawing, because SetSelFolder has already shown the frame at the starting
    // boundary.
    m_slide->boundary += m_slide->step;
    if (!m_slide->HasFrame()) {
        // Hiding the label uncovers the real bodies, which have stood in their final places since
        // the selection changed.
        EndSlide();
        return FALSE;
    }
    ShowSlideFrame();
    return TRUE;
}

// Does no harm when no slide is running, so callers need not ask first. The label is kept hidden
// for the next slide.
void CGfxOutBarCtrl::EndSlide()
{
    m_slideTimer.stop();
    m_slide.reset();
    if (m_slideLayer != nullptr) m_slideLayer->hide();
}

void CGfxOutBarCtrl::SendToBody(int folder, WPARAM wParam, LPARAM lParam) const
{
    const HWND body = WindowOfWidget(GetFolderChild(folder));
    if (body != nullptr) ::SendMessage(body, WM_FOLDERBAR_CAPTION_CLICK, wParam, lParam);
}

void CGfxOutBarCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = ClientPoint(event->position());
    if (event->button() == Qt::LeftButton) {
        OnLeftButtonDown(point);
    } else if (event->button() == Qt::RightButton) {
        // The right button acts on the press and starts no tracking; on a caption that is not
        // selected it does nothing.
        if (HitTestFolder({point.x(), point.y()}) == m_selectedFolder) SendToBody(m_selectedFolder, 1, 1);
    }
}

void CGfxOutBarCtrl::OnLeftButtonDown(QPoint point)
{
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    const int hit = HitTestFolder({point.x(), point.y()});
    if (hit < 0) return;
    const QWidget* grabber = QWidget::mouseGrabber();
    // While another widget holds the mouse no press is tracked, so a later release here will not
    // switch folders.
    if (grabber != nullptr && grabber != this) {
        InvalidateCaption(hit);
        return;
    }
    m_trackedFolder = hit;
    m_trackedPressed = true;
    InvalidateCaption(hit);
}

void CGfxOutBarCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = ClientPoint(event->position());
    const int hit = HitTestFolder({point.x(), point.y()});
    if (m_trackedFolder < 0) {
        if (hit >= 0)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        return;
    }
    // Acts only when the pointer enters or leaves the held caption, so moving about within it
    // causes no repaints.
    if ((hit == m_trackedFolder) != m_trackedPressed) {
        m_trackedPressed = !m_trackedPressed;
        InvalidateCaption(m_trackedFolder);
    }
}

void CGfxOutBarCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_trackedFolder >= 0)
        OnLeftButtonUp(ClientPoint(event->position()));
}

// The folder under the release point counts, whichever caption the press began on.
void CGfxOutBarCtrl::OnLeftButtonUp(QPoint point)
{
    // Needs the tracked index, so it comes before the reset. The repaint itself is deferred and
    // finds the caption at rest.
    if (m_trackedPressed) InvalidateCaption(m_trackedFolder);
    m_trackedFolder = -1;
    m_trackedPressed = false;
    const int released = HitTestFolder({point.x(), point.y()});
    if (released < 0) return;
    if (released == m_selectedFolder) {
        SendToBody(released, 1, 0);
        return;
    }
    // Called before SetSelFolder, while m_selectedFolder still holds the old index. The new body
    // gets its message last, once it is in place and the owner has been told.
    if (m_onFolderClicked) m_onFolderClicked(m_selectedFolder, released);
    SetSelFolder(released);
    SendToBody(released, 0, 0);
}

// While a caption is held down, keys other than Esc are swallowed.
void CGfxOutBarCtrl::keyPressEvent(QKeyEvent* event)
{
    if (m_trackedFolder >= 0 && event->key() != Qt::Key_Escape) {
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}
