/*
 * Replaces a window's caption and borders with child widgets: CCaptionBar across the top and five
 * CFrameEdge strips. AddOwnCaption creates the CSkinnedFrame that owns the behaviour; it filters
 * the window's events to re-place or repaint these children. PlaceCaption is the single source of
 * the band's geometry, used for painting and, through CaptionPartAt, for the mouse, whose presses
 * end in CSkinnedFrame::Act. The client-area helpers look the frame up among the window's
 * children, so they work with or without one. The switch has to be set before AddOwnCaption is
 * called, as it is read only there.
 */
#include "controls/skinned_caption.h"

#include "controls/artwork.h"
#include "controls/color_math.h"
#include "common/settings.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace {

bool g_ownCaption = false;

constexpr int kButtonStep = 19;   // from one caption button to the next on its left
constexpr int kCornerLength = 16;  // how far a corner's sizing reaches along each edge

// A border strip of the frame: painted in the frame colour, it hands a press to the window manager's
// sizing of those edges.
class CFrameEdge : public QWidget {
public:
    CFrameEdge(CSkinnedFrame& frame, QWidget& window, Qt::Edges edges)
        : QWidget(&window), m_frame(frame), m_window(window), m_edges(edges)
    {
        // An edge strip with both a side and the bottom is a corner and takes a diagonal cursor:
        // rising to the right at the bottom left, falling to the right at the bottom right.
        const bool both = (edges & (Qt::LeftEdge | Qt::RightEdge)) && (edges & Qt::BottomEdge);
        if (both)
            setCursor((edges & Qt::LeftEdge) ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor);
        else
            setCursor((edges & Qt::BottomEdge) ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(this);
        dc.fillRect(rect(), ToQColor(m_frame.Colour()));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // windowHandle() is null until the window has a native window, and a maximised window has
        // no edges to drag.
        if (event->button() == Qt::LeftButton && !m_window.isMaximized() && m_window.windowHandle() != nullptr)
            m_window.windowHandle()->startSystemResize(m_edges);
    }

private:
    CSkinnedFrame& m_frame;
    QWidget& m_window;
    Qt::Edges m_edges;
};

QString Text(const char* gbk)
{
    return GbkToQString(gbk);
}

}  // namespace

void SetOwnCaptionSwitch(bool on)
{
    g_ownCaption = on;
}

bool OwnCaptionSwitch()
{
    return g_ownCaption;
}

// The default colour 0xE5B88F has red 143, green 184 and blue 229, so its active band is 123, 164,
// 209. The limit at 0 matters because RGB keeps only the low byte: a channel of 10 would otherwise
// turn from -10 into 246.
COLORREF CaptionBandColour(COLORREF frame, bool active)
{
    if (!active) return frame;
    auto darker = [](int channel) { return std::max(channel - 20, 0); };
    return RGB(darker(GetRValue(frame)), darker(GetGValue(frame)), darker(GetBValue(frame)));
}

// At width 200 with everything shown, close starts at x = 200 - 4 - 16 = 180, maximise at 161 and
// minimise at 142. x moves only for a button that is shown, so leaving out maximise puts minimise
// at 161 without a gap.
CaptionPlaces PlaceCaption(int width, const CaptionLook& look)
{
    const int F = kCaptionFrame;
    CaptionPlaces places;
    const QSize button(kCaptionButtonWidth, kCaptionButtonHeight);
    int x = width - F - kCaptionButtonWidth;
    places.close = QRect(QPoint(x, F), button);
    if (look.maximise) places.maximise = QRect(QPoint(x -= kButtonStep, F), button);
    if (look.minimise) places.minimise = QRect(QPoint(x -= kButtonStep, F), button);
    if (look.icon) places.icon = QRect(QPoint(F, F), button);
    // From 3 pixels right of the icon to 2 pixels left of the leftmost button, moved 2 right and down.
    const int left = look.icon ? F + kButtonStep : F + 3;
    // This QRect constructor takes inclusive corners. In the example above the title runs from 23
    // to 139 and, once moved, from 25 to 141, ending right beside the button at 142.
    places.title = QRect(QPoint(left, F), QPoint(x - 3, kCaptionBand - 1)).translated(2, 2);
    return places;
}

// An empty rectangle contains no point, so parts the look leaves out cannot be hit. The icon and
// buttons begin at y = 4, below the sizing strip of rows 0 to 3. The title is not a part of its
// own and counts as band.
CaptionPart CaptionPartAt(const CaptionPlaces& places, QPoint point)
{
    if (places.close.contains(point)) return CaptionPart::kClose;
    if (places.maximise.contains(point)) return CaptionPart::kMaximise;
    if (places.minimise.contains(point)) return CaptionPart::kMinimise;
    if (places.icon.contains(point)) return CaptionPart::kIcon;
    if (point.y() < kCaptionFrame) return CaptionPart::kTopEdge;
    return CaptionPart::kBand;
}

UINT CaptionButtonBitmap(CaptionPart button, bool maximised, bool hot)
{
    switch (button) {
    case CaptionPart::kClose: return hot ? IDB_CAPTION_CLOSE_HOT : IDB_CAPTION_CLOSE;
    case CaptionPart::kMinimise: return hot ? IDB_CAPTION_MIN_HOT : IDB_CAPTION_MIN;
    case CaptionPart::kMaximise:
        if (maximised) return hot ? IDB_CAPTION_RESTORE_HOT : IDB_CAPTION_RESTORE;
        return hot ? IDB_CAPTION_MAX_HOT : IDB_CAPTION_MAX;
    default: return 0;
    }
}

CCaptionBar::CCaptionBar(CSkinnedFrame& frame, QWidget& window) : QWidget(&window), m_frame(frame), m_window(window)
{
    // Without tracking, Qt sends moves only while a button is held, and neither the hot bitmaps
    // nor the sizing cursor would follow a hovering pointer.
    setMouseTracking(true);
    setObjectName(QStringLiteral("ownCaption"));
}

// Colour, activation, title and maximised state are all read here and not cached, so update() is
// enough after any of them changes.
void CCaptionBar::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const bool active = m_window.isActiveWindow();
    dc.fillRect(rect(), ToQColor(CaptionBandColour(m_frame.Colour(), active)));
    const CaptionPlaces places = PlaceCaption(width(), m_frame.Look());
    if (!places.icon.isEmpty()) dc.drawPixmap(places.icon, LoadIconResource(IDI_CAPTION_ICON));
    const bool maximised = m_window.isMaximized();
    const std::pair<CaptionPart, QRect> buttons[] = {
        {CaptionPart::kClose, places.close},
        {CaptionPart::kMaximise, places.maximise},
        {CaptionPart::kMinimise, places.minimise},
    };
    for (const auto& [part, place] : buttons)
        if (!place.isEmpty()) dc.drawImage(place.topLeft(), LoadBitmapResource(CaptionButtonBitmap(part, maximised, m_hot == part)));

    QFont font = QApplication::font();
    font.setWeight(QFont::Normal);
    dc.setFont(font);
    dc.setPen(Qt::white);
    // A title too long for its place is cut with an ellipsis instead of running under the buttons.
    const QString title = dc.fontMetrics().elidedText(m_window.windowTitle(), Qt::ElideRight, places.title.width());
    dc.drawText(places.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}

// A right press opens the window menu anywhere on the bar, buttons included. A left press on the
// band may be the second half of a double click and is checked for that first; other parts act
// directly.
void CCaptionBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const CaptionPart part = CaptionPartAt(PlaceCaption(width(), m_frame.Look()), point);
    if (event->button() == Qt::RightButton) {
        m_frame.ShowWindowMenu(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton && part == CaptionPart::kBand) {
        const QPoint at = event->globalPosition().toPoint();
        // isValid() has to come first, since elapsed() means nothing on a timer that is not
        // running. Both presses must also lie within the drag distance, measured in global
        // coordinates because the window may have moved in between.
        const bool second = m_bandPressTime.isValid() &&
                            m_bandPressTime.elapsed() <= QApplication::doubleClickInterval() &&
                            (at - m_bandPressAt).manhattanLength() <= QApplication::startDragDistance();
        m_bandPressAt = at;
        if (second) {
            // Forgetting the pair makes a third quick press count as a first one, not as another
            // double click.
            m_bandPressTime.invalidate();
            if (m_frame.Look().maximise) m_frame.Act(CaptionPart::kMaximise, at);
            // The second press never starts a move, even when the look has no maximise button and
            // nothing else happens.
            return;
        }
        m_bandPressTime.start();
        m_frame.Act(part, at);
    } else if (event->button() == Qt::LeftButton) {
        m_frame.Act(part, event->globalPosition().toPoint());
    }
}

// A double click that Qt itself reports on the band does the same as the timed one; stopping the
// timer keeps it from pairing with a later press. Anywhere else, or with another button, it is
// handled as a press.
void CCaptionBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const CaptionPart part = CaptionPartAt(PlaceCaption(width(), m_frame.Look()), event->position().toPoint());
    if (event->button() == Qt::LeftButton && part == CaptionPart::kBand) {
        m_bandPressTime.invalidate();
        if (m_frame.Look().maximise) m_frame.Act(CaptionPart::kMaximise, event->globalPosition().toPoint());
    } else {
        mousePressEvent(event);
    }
}

void CCaptionBar::mouseMoveEvent(QMouseEvent* event)
{
    const CaptionPart part = CaptionPartAt(PlaceCaption(width(), m_frame.Look()), event->position().toPoint());
    // The icon and the top edge have no hot bitmap, so they count as plain band.
    const CaptionPart hot = (part == CaptionPart::kIcon || part == CaptionPart::kTopEdge) ? CaptionPart::kBand : part;
    // The cursor is settled before the early return below, because going from the band to the top
    // edge leaves the hot part at kBand.
    if (part == CaptionPart::kTopEdge && !m_window.isMaximized())
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    if (hot == m_hot) return;
    m_hot = hot;
    update();
}

// No more moves arrive once the pointer is outside, so a hot button would stay lit without this
// reset.
void CCaptionBar::leaveEvent(QEvent*)
{
    unsetCursor();
    if (m_hot == CaptionPart::kBand) return;
    m_hot = CaptionPart::kBand;
    update();
}

// The frame, the band and the strips are all children of the window, which deletes them. Band and
// strips hold references to the frame, so it has to live as long as they do.
CSkinnedFrame::CSkinnedFrame(QWidget& window, Options options)
    : QObject(&window), m_window(window), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ownCaptionFrame"));
    // Changing window flags hides a window that is already visible, so this belongs before the
    // first show.
    m_window.setWindowFlag(Qt::FramelessWindowHint, true);
    m_caption = new CCaptionBar(*this, window);
    // Place() addresses the strips by index, so this order must match it.
    const Qt::Edges edges[] = {Qt::LeftEdge, Qt::RightEdge, Qt::BottomEdge, Qt::BottomEdge | Qt::LeftEdge,
                               Qt::BottomEdge | Qt::RightEdge};
    for (int i = 0; i < 5; ++i) m_edges[i] = new CFrameEdge(*this, window, edges[i]);
    m_window.installEventFilter(this);
    Place();
}

CSkinnedFrame::~CSkinnedFrame()
{
    m_window.removeEventFilter(this);
}

COLORREF CSkinnedFrame::Colour() const
{
    return m_options.colour ? m_options.colour() : kDefaultCaptionColour;
}

// In a window of 300 by 200 the side strips are 5 wide and run from y = 24 down, the bottom strip
// starts at y = 195, and the corners cover the last 16 rows of the sides. The 5 pixels equal the
// side and bottom values of Margins(), which keeps the strips off the client area.
void CSkinnedFrame::Place()
{
    const int w = m_window.width(), h = m_window.height();
    const int side = kCaptionFrame + 1;
    m_caption->setGeometry(0, 0, w, kCaptionBand);
    m_edges[0]->setGeometry(0, kCaptionBand, side, h - kCaptionBand);
    m_edges[1]->setGeometry(w - side, kCaptionBand, side, h - kCaptionBand);
    m_edges[2]->setGeometry(0, h - side, w, side);
    m_edges[3]->setGeometry(0, h - kCornerLength, side, kCornerLength);
    m_edges[4]->setGeometry(w - side, h - kCornerLength, side, kCornerLength);
    m_caption->raise();
    // Raising in array order leaves the corners above the side and bottom strips they overlap, so
    // a press there sizes both edges. Raising also keeps controls that the window adds later from
    // covering the frame.
    for (QWidget* edge : m_edges) edge->raise();
}

// Only observes: the base class returns false, so the window still gets every event. Title,
// activation and state affect only the band, so the strips are not repainted for them.
bool CSkinnedFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show: Place(); break;
        case QEvent::WindowTitleChange:
        case QEvent::ActivationChange:
        case QEvent::WindowStateChange: m_caption->update(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CSkinnedFrame::Act(CaptionPart part, QPoint globalPoint)
{
    QWindow* handle = m_window.windowHandle();
    switch (part) {
    case CaptionPart::kClose: m_window.close(); break;
    case CaptionPart::kMinimise: m_window.showMinimized(); break;
    case CaptionPart::kMaximise:
        if (m_window.isMaximized()) {
            m_window.showNormal();
        } else {
            m_window.showMaximized();
            m_window.update();
        }
        break;
    case CaptionPart::kIcon:
        // Opens the menu under the icon's lower left corner and ignores the point passed in.
        ShowWindowMenu(m_caption->mapToGlobal(PlaceCaption(m_caption->width(), Look()).icon.bottomLeft()));
        break;
    case CaptionPart::kTopEdge:
        if (handle != nullptr && !m_window.isMaximized()) {
            // The strips begin below the band, so the top corners are handled here: at width 300,
            // x from 0 to 15 also sizes the left edge and x from 284 to 299 the right.
            const int x = m_window.mapFromGlobal(globalPoint).x();
            Qt::Edges edges = Qt::TopEdge;
            if (x < kCornerLength) edges |= Qt::LeftEdge;
            if (x >= m_window.width() - kCornerLength) edges |= Qt::RightEdge;
            handle->startSystemResize(edges);
        }
        break;
    case CaptionPart::kBand:
        // A maximised window stays where it is, as under the window manager's caption.
        if (handle != nullptr && !m_window.isMaximized()) handle->startSystemMove();
        break;
    }
}

// Enabled states are fixed while building, so the menu is made anew for each showing. The caller
// owns it through the returned pointer.
std::unique_ptr<QMenu> CSkinnedFrame::MakeWindowMenu()
{
    auto menu = std::make_unique<QMenu>(&m_window);
    const bool maximised = m_window.isMaximized();
    const CaptionLook& look = Look();
    if (look.maximise) {
        QAction* restore = menu->addAction(Text("还原(&R)"), &m_window, [this] { m_window.showNormal(); });
        restore->setEnabled(maximised);
    }
    if (look.minimise) menu->addAction(Text("最小化(&N)"), &m_window, [this] { m_window.showMinimized(); });
    if (look.maximise) {
        // Act uses the point only for sizing at the top edge, so an empty one will do.
        QAction* maximise = menu->addAction(Text("最大化(&X)"), &m_window, [this] { Act(CaptionPart::kMaximise, {}); });
        maximise->setEnabled(!maximised);
    }
    if (look.minimise || look.maximise) menu->addSeparator();
    menu->addAction(Text("关闭(&C)"), &m_window, [this] { m_window.close(); });
    if (m_options.addMenuItems) m_options.addMenuItems(*menu);
    return menu;
}

void CSkinnedFrame::ShowWindowMenu(QPoint globalPoint)
{
    const std::unique_ptr<QMenu> menu = MakeWindowMenu();
    // exec() blocks until the menu closes, so the local pointer keeps it alive for long enough.
    menu->exec(globalPoint);
}

// Looks at direct children only. CSkinnedFrame carries no Q_OBJECT macro, so Qt's own casts and
// child search cannot identify it and dynamic_cast is used.
CSkinnedFrame* SkinnedFrameOf(const QWidget& window)
{
    for (QObject* child : window.children())
        if (auto* frame = dynamic_cast<CSkinnedFrame*>(child)) return frame;
    return nullptr;
}

// A framed window of 300 by 200 has its client area at (5, 24), sized 290 by 171.
QRect ClientRectOf(const QWidget& window)
{
    if (SkinnedFrameOf(window) == nullptr) return window.rect();
    return window.rect().marginsRemoved(CSkinnedFrame::Margins());
}

// Shifts by the client area's origin, (5, 24) under an own caption and nothing without one;
// WindowToClient is the reverse for points.
QRect ClientToWindow(const QWidget& window, const QRect& client)
{
    return client.translated(ClientRectOf(window).topLeft());
}

QPoint WindowToClient(const QWidget& window, QPoint point)
{
    return point - ClientRectOf(window).topLeft();
}

CSkinnedFrame* AddOwnCaption(QWidget& window, std::function<const CSettings*()> settings, CaptionLook look,
                             std::function<void(QMenu&)> addMenuItems)
{
    // A repeated call returns the first frame and ignores the new arguments. This test precedes
    // the switch, so a frame made earlier is found even after the switch goes off.
    if (CSkinnedFrame* frame = SkinnedFrameOf(window)) return frame;
    if (!OwnCaptionSwitch()) return nullptr;
    CSkinnedFrame::Options options;
    options.look = look;
    // The settings are asked for again whenever the colour is needed, so a changed frame colour
    // shows at the next repaint. Both a missing getter and a null result give the default.
    options.colour = [settings = std::move(settings)] {
        const CSettings* values = settings ? settings() : nullptr;
        return values != nullptr ? static_cast<COLORREF>(values->MainBarFrameColor) : kDefaultCaptionColour;
    };
    options.addMenuItems = std::move(addMenuItems);
    // The constructor makes the window its parent, so the returned pointer is not the caller's to
    // delete.
    return new CSkinnedFrame(window, std::move(options));
}
