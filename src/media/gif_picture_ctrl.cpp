/*
 * Decodes a picture into a memory buffer that paintEvent copies to the widget. Load chooses
 * between a still image and a list of GIF frames, already scaled and placed; Draw then paints the
 * still once or starts a thread that plays the frames. That thread and the widget share m_buffer
 * under m_bufferLock, whereas the frame list and display size have no lock, so the thread must be
 * stopped before either changes. Stopping keeps the current frame number, and the next Draw
 * resumes there; UnLoad resets it.
 */
#include "media/gif_picture_ctrl.h"

#include "platform/file_system.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <chrono>
#include <cstring>

namespace {

QColor ToColour(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// A picture smaller in both directions keeps its size: 10 x 10 in 20 x 20 goes to (5, 5).
// Otherwise it is fitted with its proportions kept: 100 x 50 becomes 20 x 10 at (0, 5).
QRect CentredFit(QSize picture, int width, int height)
{
    if (picture.width() < width && picture.height() < height)
        return QRect((width - picture.width()) / 2, (height - picture.height()) / 2, picture.width(), picture.height());
    const QSize fitted = picture.scaled(width, height, Qt::KeepAspectRatio);
    return QRect((width - fitted.width()) / 2, (height - fitted.height()) / 2, fitted.width(), fitted.height());
}

}  // namespace

CGifPictureCtrl::CGifPictureCtrl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CGifPictureCtrl::~CGifPictureCtrl()
{
    // The thread has to be joined before the members it uses go; destroying a std::thread that is
    // still joinable would also terminate the program.
    UnLoad();
}

void CGifPictureCtrl::SetMaxSize(int cx, int cy)
{
    // The animation thread draws with the display size: it stops before the size changes.
    StopAnimation();
    m_bMaxSizeSet = TRUE;
    m_nWidth = cx;
    m_nHeight = cy;
}

BOOL CGifPictureCtrl::LoadFile(const char* path)
{
    std::string bytes;
    if (path == nullptr || !ReadWholeFile(path, bytes)) return FALSE;
    return Load(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
}

BOOL CGifPictureCtrl::LoadStill(const BYTE* data, DWORD size)
{
    m_still = QImage::fromData(data, static_cast<int>(size));
    if (m_still.isNull()) return FALSE;
    // Without a set maximum the control takes the image's own size. For a single-frame GIF this
    // replaces the screen size that Load stored just before.
    if (!m_bMaxSizeSet) {
        m_nWidth = m_still.width();
        m_nHeight = m_still.height();
    }
    return CreateFrameBuffer(m_nWidth, m_nHeight);
}

BOOL CGifPictureCtrl::Load(const BYTE* data, DWORD size)
{
    m_bImageListMode = FALSE;
    // Joins the animation thread before anything below changes the frames or the size. It also
    // puts the background back to white, which stays if the new GIF names no usable background
    // colour.
    UnLoad();
    if (data == nullptr || size == 0) return FALSE;
    GifBlockParser parser;
    if (!parser.Attach(data, size)) return LoadStill(data, size);

    m_bIsGif = TRUE;
    COLORREF background = 0;
    if (parser.BackgroundColour(&background))
        m_backgroundColor = blackBackgroundAsWhite && background == 0 ? RGB(255, 255, 255) : background;
    const int W = parser.ScreenWidth(), H = parser.ScreenHeight();
    double scale = 1.0;
    if (!m_bMaxSizeSet) {
        m_nWidth = W;
        // Only a screen larger than the limit is shrunk, by its tighter direction: 200 x 100 in 50
        // x 50 has ratios 4 and 2, so the scale is 0.25 and the picture 50 x 25. Smaller screens
        // keep scale 1.
        m_nHeight = H;
    } else if (W > m_nWidth || H > m_nHeight) {
        const double rw = m_nWidth != 0 ? static_cast<double>(W) / m_nWidth : 1.0;
        const double rh = m_nHeight != 0 ? static_cast<double>(H) / m_nHeight : 1.0;
        const double ratio = rw > rh ? rw : rh;
        if (ratio != 0) scale = 1.0 / ratio;
    }
    const int count = parser.CountFrames();
    if (count == 0) return FALSE;
    // One frame needs no thread: the whole data are decoded as a still, m_frames stays empty and
    // IsAnimated is false.
    if (count == 1) return LoadStill(data, size);
    DecodeFrames(parser, scale, W, H);
    if (m_frames.empty()) return FALSE;
    return CreateFrameBuffer(m_nWidth, m_nHeight);
}

void CGifPictureCtrl::DecodeFrames(GifBlockParser& parser, double scale, int screenWidth, int screenHeight)
{
    // CountFrames has left the parser at the end of the frames.
    parser.RewindBlocks();
    GifFrameData cut;
    while (parser.ExtractFrame(&cut)) {
        QImage picture = QImage::fromData(cut.gif.data(), static_cast<int>(cut.gif.size()), "GIF");
        // Frames that cannot be decoded are dropped, so the list can be shorter than the count,
        // even empty, which Load checks.
        if (picture.isNull()) continue;
        // The reader gives the whole logical screen; the frame is its own rectangle of it.
        const QRect own(cut.left, cut.top, cut.width, cut.height);
        // The rectangle must lie inside the picture, because copy would pad whatever reaches
        // beyond it. A 30 x 20 frame on a 100 x 100 screen is cut down to 30 x 20 here.
        if (picture.size() == QSize(screenWidth, screenHeight) && !own.isEmpty() && picture.rect().contains(own))
            picture = picture.copy(own);
        GifFrame frame;
        frame.delay = cut.delay;
        frame.disposal = cut.disposal;
        frame.width = cut.width, frame.height = cut.height, frame.left = cut.left, frame.top = cut.top;
        if (m_bMaxSizeSet) {
            frame.left = static_cast<int>(frame.left * scale);
            frame.top = static_cast<int>(frame.top * scale);
            frame.width = static_cast<int>(frame.width * scale);
            frame.height = static_cast<int>(frame.height * scale);
            // Centres the scaled screen, not the single frame, so frames keep their places
            // relative to each other. For the 200 x 100 example the vertical offset is (50 - 25) *
            // 0.5, truncated to 12.
            frame.offsetX = static_cast<int>((m_nWidth - screenWidth * scale) * 0.5);
            frame.offsetY = static_cast<int>((m_nHeight - screenHeight * scale) * 0.5);
        }
        // Scaling can truncate a side to 0, as 3 * 0.25 does, and scaled would return a null image
        // for that.
        if (frame.width <= 0 || frame.height <= 0) {
            frame.width = picture.width();
            frame.height = picture.height();
        }
        // Scaling happens once here, so playing only has to draw ready pictures.
        frame.picture = picture.scaled(frame.width, frame.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_frames.push_back(std::move(frame));
    }
}

BOOL CGifPictureCtrl::CreateFrameBuffer(int cx, int cy)
{
    if (cx <= 0 || cy <= 0) return FALSE;
    resize(cx, cy);
    QImage buffer(cx, cy, QImage::Format_RGB32);
    if (buffer.isNull()) return FALSE;
    buffer.fill(ToColour(m_backgroundColor));
    // The buffer is built and filled outside the lock, which is held just for the swap.
    std::lock_guard<std::mutex> hold(m_bufferLock);
    m_buffer = std::move(buffer);
    m_bBufferReady = TRUE;
    return TRUE;
}

BOOL CGifPictureCtrl::IsAnimated() const
{
    return m_bIsGif && m_frames.size() > 1;
}

// Does not lock: the caller holds m_bufferLock, and taking a std::mutex twice on one thread is not
// allowed. DrawBorderLines relies on the same rule.
void CGifPictureCtrl::FillBackground(QImage& buffer, const QRect& area) const
{
    QPainter painter(&buffer);
    painter.fillRect(area, ToColour(m_backgroundColor));
}

// TRUE means that a still image was painted. An animated GIF returns FALSE even though its thread
// runs, so FALSE alone does not mean failure.
BOOL CGifPictureCtrl::Draw()
{
    if (!m_bBufferReady) return FALSE;
    if (IsAnimated()) {
        // The thread stays joinable until StopAnimation joins it, so repeated calls do not start a
        // second one.
        if (!m_thread.joinable()) {
            m_bStopRequested = FALSE;
            m_thread = std::thread([this] { AnimationThreadProc(); });
        }
        return FALSE;
    }
    const bool fromList = m_bImageListMode && m_pImageList != nullptr && m_nImageIndex >= 0 &&
                          m_nImageIndex < m_pImageList->size();
    if (!fromList && m_still.isNull()) return FALSE;
    {
        std::lock_guard<std::mutex> hold(m_bufferLock);
        QPainter painter(&m_buffer);
        if (fromList || m_bMaxSizeSet) {
            painter.fillRect(QRect(0, 0, m_nWidth, m_nHeight), ToColour(m_backgroundColor));
            // The border rectangle is filled white inside, as a fresh drawing surface's brush does.
            painter.setPen(ToColour(m_borderColor));
            painter.setBrush(Qt::white);
            painter.drawRect(1, 1, m_nWidth - 3, m_nHeight - 3);
        }
        if (fromList) {
            const QPixmap& image = m_pImageList->at(m_nImageIndex);
            painter.drawPixmap(static_cast<int>((m_nWidth - image.width()) * 0.5),
                               static_cast<int>((m_nHeight - image.height()) * 0.5), image);
        } else if (m_bMaxSizeSet) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(CentredFit(m_still.size(), m_nWidth, m_nHeight), m_still);
        } else {
            painter.drawImage(QRect(0, 0, m_nWidth, m_nHeight), m_still);
        }
    }
    update();
    return TRUE;
}

void CGifPictureCtrl::AnimationThreadProc()
{
    m_bPlaying = TRUE;
    AnimateFrames();
    m_bPlaying = FALSE;
}

// Sleeps for the frame's delay but wakes at once on a stop; returns true if a stop was requested.
// The predicate also covers spurious wake-ups and a stop that was set before the wait began.
bool CGifPictureCtrl::WaitForStop(DWORD ms)
{
    std::unique_lock<std::mutex> hold(m_stopLock);
    return m_stopEvent.wait_for(hold, std::chrono::milliseconds(ms), [this] { return m_bStopRequested.load() != 0; });
}

void CGifPictureCtrl::DrawBorderLines(QImage& buffer) const
{
    QPainter painter(&buffer);
    painter.setPen(ToColour(m_borderColor));
    const QPoint corners[] = {{0, 0}, {m_nWidth - 1, 0}, {m_nWidth - 1, m_nHeight - 1}, {0, m_nHeight - 1}};
    painter.drawPolygon(corners, 4);
}

void CGifPictureCtrl::Invalidate()
{
    // Called from the animation thread, while widgets may be touched only on the user-interface
    // thread, so the update is queued there.
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void CGifPictureCtrl::AnimateFrames()
{
    const auto area = [this](const GifFrame& f) {
        return QRect(f.offsetX + f.left, f.offsetY + f.top, f.width, f.height);
    };
    {
        // Finish the frame on which a previous run stopped.
        const GifFrame& f = m_frames[static_cast<std::size_t>(m_nCurrentFrame)];
        std::lock_guard<std::mutex> hold(m_bufferLock);
        // The stop came before the frame's disposal was carried out, so it is made up for here;
        // the loop then draws the same frame again.
        if (f.disposal == 2) FillBackground(m_buffer, area(f));
        if (f.disposal == 3 && !m_savedArea.isNull()) {
            QPainter(&m_buffer).drawImage(area(f).topLeft(), m_savedArea);
            m_savedArea = QImage();
        }
    }
    while (!m_bStopRequested) {
        const GifFrame& f = m_frames[static_cast<std::size_t>(m_nCurrentFrame)];
        const QRect R = area(f);
        {
            std::lock_guard<std::mutex> hold(m_bufferLock);
            // Disposal 3 restores what was there before the frame, so the area must be saved
            // before the frame is drawn over it.
            if (f.disposal == 3) m_savedArea = m_buffer.copy(R);
            // The temporary painter ends with this statement, leaving the image free for the
            // painter that DrawBorderLines opens.
            QPainter(&m_buffer).drawImage(R, f.picture);
            DrawBorderLines(m_buffer);
        }
        Invalidate();
        if (m_bStopRequested) return;
        // A frame without a control extension waits, in effect, until the stop.
        const DWORD ms = f.delay < 5 ? 100 : static_cast<DWORD>(f.delay * 10u);
        if (WaitForStop(ms)) return;
        std::lock_guard<std::mutex> hold(m_bufferLock);
        if (f.disposal == 2) FillBackground(m_buffer, QRect(0, 0, m_nWidth, m_nHeight));
        if (f.disposal == 3 && !m_savedArea.isNull()) {
            QPainter(&m_buffer).drawImage(R.topLeft(), m_savedArea);
            m_savedArea = QImage();
        }
        // Each round starts on a plain background, so nothing from the last frame shows under the
        // first.
        if (++m_nCurrentFrame >= static_cast<int>(m_frames.size())) {
            m_nCurrentFrame = 0;
            FillBackground(m_buffer, QRect(0, 0, m_nWidth, m_nHeight));
            DrawBorderLines(m_buffer);
        }
    }
}

void CGifPictureCtrl::StopAnimation()
{
    m_bPlaying = FALSE;
    {
        // Setting the flag under the lock keeps it from falling between the thread's check and its
        // sleep, where the notification would be lost. Callers must not hold m_bufferLock, because
        // the thread may need it to finish before the join.
        std::lock_guard<std::mutex> hold(m_stopLock);
        m_bStopRequested = TRUE;
    }
    m_stopEvent.notify_all();
    // The thread checks the stop around every frame, so it ends promptly; it is always joined, never
    // left running on a control that may go.
    if (m_thread.joinable()) m_thread.join();
    m_bStopRequested = FALSE;
}

void CGifPictureCtrl::UnLoad()
{
    // Has to come first: the thread reads m_frames without a lock. The display size and the
    // maximum-size flag are left alone, so a limit from SetMaxSize also holds for the next
    // picture.
    StopAnimation();
    m_still = QImage();
    m_frames.clear();
    {
        std::lock_guard<std::mutex> hold(m_bufferLock);
        m_buffer = QImage();
        m_savedArea = QImage();
    }
    m_rcSource = RECT{};
    m_bBufferReady = FALSE;
    m_nCurrentFrame = 0;
    m_bIsGif = FALSE;
    m_backgroundColor = RGB(255, 255, 255);
}

QImage CGifPictureCtrl::FrameBuffer() const
{
    std::lock_guard<std::mutex> hold(m_bufferLock);
    // A copy made under the lock, so no drawing step is caught halfway.
    return m_buffer.copy();
}

void CGifPictureCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    std::lock_guard<std::mutex> hold(m_bufferLock);
    if (m_buffer.isNull()) return;
    const int width = m_rcSource.right - m_rcSource.left;
    // UnLoad leaves an empty source rectangle, which means the whole buffer is shown; a rectangle
    // with a width shows just that part, at the top left corner.
    if (width < 1) {
        painter.drawImage(QPoint(0, 0), m_buffer, QRect(0, 0, m_nWidth, m_nHeight));
        return;
    }
    const QRect source(m_rcSource.left, m_rcSource.top, width, m_rcSource.bottom - m_rcSource.top);
    painter.drawImage(QPoint(0, 0), m_buffer, source);
}
