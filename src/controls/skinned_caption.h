#pragma once
// The caption and frame that the main window and the chat windows draw themselves in the skin's frame
// colour, in place of the window manager's: a band with the program's icon, the title and the caption
// buttons across the top, and borders around the client area. The window turns frameless; moving and
// sizing go back to the window manager (startSystemMove, startSystemResize), so snapping, work-area
// limits and focus stay as the desktop has them. A window that carries one lays its controls out in
// ClientRectOf(window) instead of its whole rectangle.
#include "platform/win_types.h"

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;

// Whether the windows draw their own caption, decided once at start (from `DrawTitleBar`) by the main
// window; windows made later follow it. Off until set, so a window made without the main window keeps
// the window manager's caption.
void SetOwnCaptionSwitch(bool on);
bool OwnCaptionSwitch();

constexpr COLORREF kDefaultCaptionColour = 0xE5B88F;
constexpr int kCaptionFrame = 4;                                 // the frame's thickness (SM_CXFRAME)
constexpr int kCaptionHeight = 19;                               // the caption's height (SM_CYCAPTION)
constexpr int kCaptionBand = kCaptionFrame + kCaptionHeight + 1;  // the band above the client area
constexpr int kCaptionButtonWidth = 16;
constexpr int kCaptionButtonHeight = 15;
// The button bitmaps, normal and under the pointer, and the program's icon in the band.
constexpr UINT IDB_CAPTION_CLOSE = 556, IDB_CAPTION_CLOSE_HOT = 557;
constexpr UINT IDB_CAPTION_RESTORE = 558, IDB_CAPTION_MAX_HOT = 559, IDB_CAPTION_MAX = 560;
constexpr UINT IDB_CAPTION_MIN_HOT = 561, IDB_CAPTION_MIN = 562, IDB_CAPTION_RESTORE_HOT = 563;
constexpr UINT IDI_CAPTION_ICON = 128;

// The band's colour: the frame colour itself for an inactive window, 20 darker in each of red, green
// and blue (not below 0) for the active one.
COLORREF CaptionBandColour(COLORREF frame, bool active);

// The parts of the band that a press can hit.
enum class CaptionPart { kBand, kTopEdge, kIcon, kMinimise, kMaximise, kClose };

struct CaptionLook {
    bool icon = true;      // the program's icon at the left, which opens the window menu
    bool minimise = true;  // the minimise button
    bool maximise = true;  // the maximise/restore button; a double click on the band does the same
};

// Where the band of a window `width` pixels wide puts its icon, buttons and title (band coordinates);
// a part the look leaves out has an empty rectangle.
struct CaptionPlaces {
    QRect icon, minimise, maximise, close, title;
};
CaptionPlaces PlaceCaption(int width, const CaptionLook& look);
CaptionPart CaptionPartAt(const CaptionPlaces& places, QPoint point);
// The bitmap of a caption button (kMinimise, kMaximise or kClose), under the pointer when hot; the
// maximise button of a maximised window is the restore button.
UINT CaptionButtonBitmap(CaptionPart button, bool maximised, bool hot);

class CSkinnedFrame;

// The band across the top of the window.
class CCaptionBar : public QWidget {
public:
    CCaptionBar(CSkinnedFrame& frame, QWidget& window);

    // The part under the pointer, drawn with its hot bitmap; kBand when none.
    CaptionPart HotPart() const { return m_hot; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CSkinnedFrame& m_frame;
    QWidget& m_window;
    CaptionPart m_hot = CaptionPart::kBand;
    // The last press on the band. The window manager's move takes the release that follows it, so the
    // second press of a double click is known by its time and place.
    QElapsedTimer m_bandPressTime;
    QPoint m_bandPressAt;
};

class CSkinnedFrame : public QObject {
public:
    struct Options {
        CaptionLook look;
        // The frame colour, read at every paint (`MainBarFrameColor`); kDefaultCaptionColour when empty.
        std::function<COLORREF()> colour;
        // Items the window adds at the end of its window menu.
        std::function<void(QMenu&)> addMenuItems;
    };

    // Makes the window frameless (before it is first shown) with the band and borders as children.
    CSkinnedFrame(QWidget& window, Options options);
    ~CSkinnedFrame() override;

    // The client area's margins inside the window.
    static QMargins Margins() { return {kCaptionFrame + 1, kCaptionBand, kCaptionFrame + 1, kCaptionFrame + 1}; }
    COLORREF Colour() const;
    const CaptionLook& Look() const { return m_options.look; }
    CCaptionBar& Caption() const { return *m_caption; }

    // What the caption's parts do: a press on a button acts at once, as the window manager's would.
    void Act(CaptionPart part, QPoint globalPoint);
    // The window menu (the icon, or a right click on the band): restore, minimise and maximise as the look
    // has them, close, then the window's own items; an item that cannot act now is greyed.
    std::unique_ptr<QMenu> MakeWindowMenu();
    void ShowWindowMenu(QPoint globalPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QWidget& m_window;
    Options m_options;
    CCaptionBar* m_caption = nullptr;
    QWidget* m_edges[5] = {};  // left, right, bottom, bottom-left and bottom-right
};

// The window's client area: its whole rectangle, less the borders and band of an own caption.
QRect ClientRectOf(const QWidget& window);
// A rectangle of the client area in the window's coordinates, and a point of the window in the
// client area's.
QRect ClientToWindow(const QWidget& window, const QRect& client);
QPoint WindowToClient(const QWidget& window, QPoint point);

class CSettings;
// Gives the window its own caption, once, when the switch is on; its colour is the settings'
// `MainBarFrameColor` (the settings may be absent). Null when the window keeps the window manager's.
CSkinnedFrame* AddOwnCaption(QWidget& window, std::function<const CSettings*()> settings, CaptionLook look = {},
                             std::function<void(QMenu&)> addMenuItems = {});
// The frame of the window's own caption, or null when it keeps the window manager's.
CSkinnedFrame* SkinnedFrameOf(const QWidget& window);
