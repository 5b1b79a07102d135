/*
 * Draws, hit-tests and drags a rectangle with eight handles. NormalRect sorts the edges, FrameRect
 * adds the line and HandleRect places the squares on that; Draw and HitTest share these, so what
 * is seen is what can be grabbed. Track turns a hit into a set of moving edges and blocks in
 * DragLoop, a nested event loop that feeds it mouse offsets and reports a release or a cancel.
 * Hits are named by m_rect's own edges, which differ from the drawn ones while the rectangle is
 * inverted; NormalizeHit converts between the two.
 */
#include "controls/rect_tracker.h"

#include "controls/win_rect.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Runs a nested loop that takes every mouse event and Escape for itself while a drag lasts.
class DragLoop : public QObject {
public:
    DragLoop(QWidget* window, QWidget* clipWindow, POINT start)
        : m_window(window), m_clip(clipWindow), m_start(start)
    {
    }

    // Blocks until the drag ends. Exit code 1 stands for a release of the left button; any other
    // code counts as a cancel, including the 0 sent when the window is destroyed in mid-drag.
    template <class OnMove>
    bool Run(OnMove onMove)
    {
        m_onMove = onMove;
        // Filtering on the application object catches the mouse wherever it goes, also over other
        // widgets of the program.
        qApp->installEventFilter(this);
        // Without this the loop could go on waiting for a window that no longer exists. With
        // m_loop as context the connection ends together with the loop.
        connect(m_window, &QObject::destroyed, &m_loop, [this] { m_loop.exit(0); });
        const bool released = m_loop.exec() == 1;
        qApp->removeEventFilter(this);
        return released;
    }

protected:
    // Returning true swallows the event, so no widget reacts to clicks or typing during the drag.
    // That holds for every key press, though only Escape ends the loop. Paint and timer events
    // pass through, which lets the window repaint.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::MouseMove: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                m_onMove(Offset(mouse->globalPosition().toPoint()));
                return true;
            }
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) m_loop.exit(1);
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) m_loop.exit(0);
                return true;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) m_loop.exit(0);
                return true;
            default:
                return false;
        }
    }

private:
    // The mouse's offset from the starting point, the mouse kept inside the clip window.
    POINT Offset(QPoint global) const
    {
        if (!m_window) return {0, 0};
        if (m_clip) {
            // QRect::right() and bottom() are the last pixels inside, so a clip window 100 pixels
            // wide at x = 0 holds the mouse to 0..99.
            const QRect area(m_clip->mapToGlobal(QPoint(0, 0)), m_clip->size());
            global.setX(std::clamp(global.x(), area.left(), area.right()));
            global.setY(std::clamp(global.y(), area.top(), area.bottom()));
        }
        // Clamping is done in global coordinates, because the clip window and the tracked window
        // may have different origins; only the result is made local.
        const QPoint local = m_window->mapFromGlobal(global);
        return {local.x() - m_start.x, local.y() - m_start.y};
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_clip;
    const POINT m_start;
    QEventLoop m_loop;
    std::function<void(POINT)> m_onMove;
};

}  // namespace

RECT CRectTracker::NormalRect() const
{
    return {std::min(m_rect.left, m_rect.right), std::min(m_rect.top, m_rect.bottom),
            std::max(m_rect.left, m_rect.right), std::max(m_rect.top, m_rect.bottom)};
}

RECT CRectTracker::FrameRect() const
{
    return Inflated(NormalRect(), (m_nStyle & (solidLine | dottedLine)) ? 1 : 0);
}

// Has to agree with HandleRect: with a line, outside handles and size 4 it grows by 3 + 1 = 4, the
// same as the frame's 1 plus the handles' 3. HitTest rejects every point beyond it.
void CRectTracker::GetTrueRect(RECT* trueRect) const
{
    int by = 0;
    if (m_nStyle & (resizeOutside | hatchedBorder)) by += m_nHandleSize - 1;
    if (m_nStyle & (solidLine | dottedLine)) by += 1;
    *trueRect = Inflated(NormalRect(), by);
}

// With size 4 the limit is 12 pixels: the corners then take 0..3 and 8..11, and the middle handle
// just fits in 4..7. Corner handles have no limit.
bool CRectTracker::HandleShown(int handle) const
{
    const RECT frame = FrameRect();
    // Side handles need room beside the corner handles.
    if (handle == hitTop || handle == hitBottom) return frame.right - frame.left >= 3 * m_nHandleSize;
    if (handle == hitLeft || handle == hitRight) return frame.bottom - frame.top >= 3 * m_nHandleSize;
    return true;
}

// Right and bottom positions are reduced by the handle size, so the squares end flush with the
// area. A side handle is centred: for an area from 0 to 40 and size 4 it starts at (40 - 4) / 2 =
// 18. The top-left handle needs no case, as x and y start there.
RECT CRectTracker::HandleRect(int handle) const
{
    RECT area = FrameRect();
    const int size = m_nHandleSize;
    // Growing by size - 1 instead of size leaves an outside corner handle overlapping the frame's
    // corner by one pixel.
    if (m_nStyle & resizeOutside) area = Inflated(area, size - 1);
    const int left = area.left, right = area.right - size,
              centreX = area.left + (area.right - area.left - size) / 2;
    const int top = area.top, bottom = area.bottom - size,
              centreY = area.top + (area.bottom - area.top - size) / 2;
    int x = left, y = top;
    switch (handle) {
        case hitTopRight:
            x = right;
            break;
        case hitBottomRight:
            x = right;
            y = bottom;
            break;
        case hitBottomLeft:
            y = bottom;
            break;
        case hitTop:
            x = centreX;
            break;
        case hitRight:
            x = right;
            y = centreY;
            break;
        case hitBottom:
            x = centreX;
            y = bottom;
            break;
        case hitLeft:
            y = centreY;
            break;
        default:
            break;
    }
    return {x, y, x + size, y + size};
}

// With left = 50 and right = 10 the handle drawn at the top left sits on m_rect.right, so
// hitTopLeft becomes hitTopRight. Each table is its own inverse and the two can be applied in
// either order, which is why one function serves both directions.
int CRectTracker::NormalizeHit(int handle) const
{
    // hitNothing and hitMiddle have no mirror image, and -1 and 8 would index outside the tables.
    // The tables rely on the enum values 0 to 7.
    if (handle < hitTopLeft || handle > hitLeft) return handle;
    if (m_rect.right < m_rect.left) {
        constexpr int mirrored[] = {hitTopRight, hitTopLeft, hitBottomLeft, hitBottomRight,
                                    hitTop,      hitLeft,    hitBottom,     hitRight};
        handle = mirrored[handle];
    }
    if (m_rect.bottom < m_rect.top) {
        constexpr int flipped[] = {hitBottomLeft, hitBottomRight, hitTopRight, hitTopLeft,
                                   hitBottom,     hitRight,       hitTop,      hitLeft};
        handle = flipped[handle];
    }
    return handle;
}

int CRectTracker::HitTest(POINT point) const
{
    RECT whole;
    GetTrueRect(&whole);
    if (!Contains(whole, point)) return hitNothing;
    if (m_nStyle & (resizeInside | resizeOutside)) {
        // Corners have the lower numbers and are tried first, so on a small rectangle, where
        // squares overlap, a corner wins.
        for (int handle = hitTopLeft; handle <= hitLeft; ++handle)
            if (HandleShown(handle) && Contains(HandleRect(handle), point)) return NormalizeHit(handle);
    }
    // Between handles drawn outside the frame the point is off the object.
    if (!(m_nStyle & hatchedBorder) && !Contains(FrameRect(), point)) return hitNothing;
    return hitMiddle;
}

BOOL CRectTracker::SetCursor(QWidget* window, POINT point) const
{
    const int hit = HitTest(point);
    if (hit == hitNothing) return FALSE;
    Qt::CursorShape shape = Qt::SizeAllCursor;
    // HitTest answered in m_rect's sense; mapping it again gives the handle's place on the screen,
    // which is what the arrow must match. hitMiddle passes unchanged and keeps the four-way
    // cursor.
    switch (NormalizeHit(hit)) {
        case hitTopLeft:
        case hitBottomRight:
            shape = Qt::SizeFDiagCursor;
            break;
        case hitTopRight:
        case hitBottomLeft:
            shape = Qt::SizeBDiagCursor;
            break;
        case hitTop:
        case hitBottom:
            shape = Qt::SizeVerCursor;
            break;
        case hitLeft:
        case hitRight:
            shape = Qt::SizeHorCursor;
            break;
        default:
            break;
    }
    window->setCursor(shape);
    return TRUE;
}

void CRectTracker::Draw(QPainter& dc) const
{
    dc.save();
    const RECT rect = NormalRect();
    if (m_nStyle & (solidLine | dottedLine)) {
        // A pen width of 0 is one device pixel under any scaling. When both line styles are set,
        // dotted wins.
        dc.setPen(QPen(Qt::black, 0, (m_nStyle & dottedLine) ? Qt::DotLine : Qt::SolidLine));
        dc.setBrush(Qt::NoBrush);
        // Qt draws an outline one pixel wider and taller than the rectangle's size, hence the trim
        // at the right and bottom.
        dc.drawRect(ToQRect(FrameRect()).adjusted(0, 0, -1, -1));
    }
    if (m_nStyle & hatchInside) dc.fillRect(ToQRect(rect), QBrush(Qt::black, Qt::BDiagPattern));
    if (m_nStyle & hatchedBorder) {
        RECT whole;
        GetTrueRect(&whole);
        QRegion band = QRegion(ToQRect(whole)).subtracted(QRegion(ToQRect(FrameRect())));
        dc.setClipRegion(band);
        dc.fillRect(ToQRect(whole), QBrush(Qt::black, Qt::BDiagPattern));
        // Handles drawn inside the frame lie outside the band and would be cut away if its clip
        // stayed on.
        dc.setClipping(false);
    }
    if (m_nStyle & (resizeInside | resizeOutside)) {
        for (int handle = hitTopLeft; handle <= hitLeft; ++handle)
            if (HandleShown(handle)) dc.fillRect(ToQRect(HandleRect(handle)), Qt::black);
    }
    dc.restore();
}

BOOL CRectTracker::Track(QWidget* window, POINT point, BOOL allowInvert, QWidget* clipWindow)
{
    const int hit = HitTest(point);
    if (hit == hitNothing || window == nullptr) return FALSE;
    const RECT original = m_rect;
    RECT start = original;
    // The minimum-size rule below assumes left <= right and top <= bottom, so a drag that may not
    // invert begins from sorted edges.
    if (!allowInvert) start = NormalRect();
    // Which edges follow the mouse: handles name them on m_rect's own corners.
    const bool moveAll = hit == hitMiddle;
    const bool left = moveAll || hit == hitTopLeft || hit == hitBottomLeft || hit == hitLeft;
    const bool right = moveAll || hit == hitTopRight || hit == hitBottomRight || hit == hitRight;
    const bool top = moveAll || hit == hitTopLeft || hit == hitTopRight || hit == hitTop;
    const bool bottom = moveAll || hit == hitBottomLeft || hit == hitBottomRight || hit == hitBottom;
    // A normalised start swaps the edges an inverted rectangle named.
    const bool swapX = !allowInvert && original.right < original.left;
    const bool swapY = !allowInvert && original.bottom < original.top;
    const bool moveLeft = swapX ? right : left, moveRight = swapX ? left : right;
    const bool moveTop = swapY ? bottom : top, moveBottom = swapY ? top : bottom;

    QPointer<QWidget> target(window);
    DragLoop loop(window, clipWindow, point);
    // Each step starts from the untouched start rectangle and the total offset, so limits reached
    // on the way leave no drift when the mouse comes back.
    const bool released = loop.Run([&](POINT offset) {
        RECT next = start;
        if (moveLeft) next.left += offset.x;
        if (moveRight) next.right += offset.x;
        if (moveTop) next.top += offset.y;
        if (moveBottom) next.bottom += offset.y;
        // The moving edge stops, not the fixed one: with edges 10 and 50 and a minimum of 8,
        // dragging the left edge by 40 gives 50, which is held at 50 - 8 = 42. Moving the whole
        // rectangle keeps its size, so it needs no limit.
        if (!allowInvert && !moveAll) {
            if (moveLeft) next.left = std::min(next.left, next.right - m_minWidth);
            if (moveRight) next.right = std::max(next.right, next.left + m_minWidth);
            if (moveTop) next.top = std::min(next.top, next.bottom - m_minHeight);
            if (moveBottom) next.bottom = std::max(next.bottom, next.top + m_minHeight);
        }
        // Mouse moves that change nothing, such as those along the fixed axis of a side handle,
        // cause no repaint.
        if (next == m_rect) return;
        m_rect = next;
        if (target) target->update();
    });
    if (!released) m_rect = original;
    // An inverted rectangle comes out sorted even when the mouse never moved, and the comparison
    // below then counts that as a change.
    if (!allowInvert && released) m_rect = NormalRect();
    // The window may have been destroyed during the nested loop, so it is reached through the
    // guarded pointer.
    if (target) target->update();
    return released && !(m_rect == original);
}
