// Docking the main window at a screen edge: a drag that ends near an edge docks it, the cursor
// leaving it slides it away behind the edge and touching the visible strip slides it out again.
// Whatever the screens do, the window stays where the user can reach it.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/search_bar_dlg.h"
#include "mainwnd/search_result_dlg.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

constexpr UINT kTrackingPeriodMs = 200;
constexpr UINT kSlideStepMs = 5;
constexpr int kTrackingMargin = 10;  // the cursor may stray this far outside before the window goes
constexpr int kDockMinWidth = 200;
constexpr int kDockMinHeight = 400;

DockRect ToDockRect(const QRect& r)
{
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

}  // namespace

BOOL CMainDlg::AutoHideOn() const
{
    const CSettings* settings = m_settings;
    return settings != nullptr && settings->AutoHideWnd != 0;
}

QScreen* CMainDlg::DockScreenOf() const
{
    QScreen* current = screen();
    return current != nullptr ? current : QGuiApplication::primaryScreen();
}

DockScreen CMainDlg::MeasureDockScreen(QPoint* origin) const
{
    QScreen* where = DockScreenOf();
    const QRect whole = where->geometry(), work = where->availableGeometry();
    if (origin != nullptr) *origin = whole.topLeft();
    // The desktop's panel along the bottom stands where the taskbar stood.
    return {whole.width(), whole.height(), whole.bottom() - work.bottom(), kDockEdgeWidth, kDockFrameWidth};
}

DockRect CMainDlg::FrameRectOnScreen() const
{
    QPoint origin;
    MeasureDockScreen(&origin);
    return ToDockRect(frameGeometry().translated(-origin));
}

void CMainDlg::MoveFrameTo(const DockRect& r)
{
    QPoint origin;
    MeasureDockScreen(&origin);
    // The frame is the rectangle; the client area is what is left inside it.
    const QSize decoration = frameGeometry().size() - size();
    move(r.left + origin.x(), r.top + origin.y());
    resize(r.Width() - decoration.width(), r.Height() - decoration.height());
}

void CMainDlg::ApplyDockAtStart()
{
    const DockScreen measured = MeasureDockScreen(nullptr);
    const DockRect away = DockedAwayRect(FrameRectOnScreen(), measured, m_dock);
    if (m_dock.edge == kDockNone) return;
    m_bSlideHide = TRUE;
    m_bSlideFinished = TRUE;
    MoveItself(away);
}

void CMainDlg::OnMoveSettled()
{
    // Only a drag the user ended docks; moves of the program's own do not.
    if (!AutoHideOn() || !IsUserMove() || (QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    DockRect r = FrameRectOnScreen();
    QPoint origin;
    const DockScreen measured = MeasureDockScreen(&origin);
    const QPoint cursor = QCursor::pos() - origin;
    const int edgeBefore = m_dock.edge;
    if (DetectDock(POINT{cursor.x(), cursor.y()}, measured, m_dock, r)) StopTracking();
    if (m_dock.edge != kDockNone || edgeBefore != kDockNone) MoveItself(r);
    if (m_dock.edge != kDockNone) StartTracking();
}

void CMainDlg::MoveItself(const DockRect& r)
{
    m_bMovingItself = TRUE;
    MoveFrameTo(r);
    m_bMovingItself = FALSE;
    NoteOwnMove();
}

void CMainDlg::NoteOwnMove()
{
    m_ownFramePosition = frameGeometry().topLeft();
    m_ownMoveEcho.start();
}

void CMainDlg::OnFrameMoved()
{
    // A window manager may answer the program's own move with a place of its choosing (most keep a
    // part of every window on screen): that place is the program's too, not a drag of the user's.
    if (m_ownMoveEcho.isActive()) m_ownFramePosition = frameGeometry().topLeft();
    if (IsUserMove()) m_dropCheck.start();
}

BOOL CMainDlg::IsUserMove() const
{
    // The window system reports the program's own moves later; those and moves during a slide are
    // not the user's.
    return !m_bMovingItself && !m_ownMoveEcho.isActive() && m_bSlideFinished &&
           frameGeometry().topLeft() != m_ownFramePosition;
}

void CMainDlg::StartTracking()
{
    if (m_bTracking) return;
    SetTimer(kDockTrackingTimer, kTrackingPeriodMs);
    m_bTracking = TRUE;
}

void CMainDlg::StopTracking()
{
    if (m_bTracking && KillTimer(kDockTrackingTimer)) m_bTracking = FALSE;
}

void CMainDlg::StartSlide(BOOL hide)
{
    m_bSlideFinished = FALSE;
    m_bSlideHide = hide;
    SetTimer(kDockSlideTimer, kSlideStepMs);
}

void CMainDlg::OnCursorTouchedWindow()
{
    if (!AutoHideOn() || m_bHiddenToTray || m_dock.edge == kDockNone || m_bTracking) return;
    StartTracking();
    StartSlide(FALSE);
}

void CMainDlg::OnTrackingTimer()
{
    const QRect grown = frameGeometry().adjusted(-kTrackingMargin, -kTrackingMargin, kTrackingMargin, kTrackingMargin);
    if (grown.contains(QCursor::pos())) {
        m_bStayShown = FALSE;
    } else if (!m_bStayShown) {
        KillTimer(kDockTrackingTimer);
        m_bTracking = FALSE;
        StartSlide(TRUE);
    }
}

void CMainDlg::OnSlideTimer()
{
    if (m_bHiddenToTray || m_bSlideFinished) {
        m_bSlideFinished = TRUE;
        KillTimer(kDockSlideTimer);
        return;
    }
    if (m_dock.edge == kDockNone) {
        // Undocked meanwhile: no step would ever reach an end, so the slide ends here.
        m_bSlideFinished = TRUE;
        KillTimer(kDockSlideTimer);
        return;
    }
    // The result popup would stay behind, floating where the window was.
    if (m_bSlideHide && SearchBar() != nullptr && SearchBar()->ResultPopup() != nullptr)
        SearchBar()->ResultPopup()->hide();
    DockRect r = FrameRectOnScreen();
    m_bSlideFinished = SlideStep(m_dock.edge, m_bSlideHide != 0, MeasureDockScreen(nullptr), r);
    MoveItself(r);
    // Each step puts the window on top of the others (of the topmost ones with WndTopMost), so it
    // slides out in front of whatever covers the edge.
    raise();
}

void CMainDlg::SlideOutFromTray()
{
    if (!AutoHideOn() || !m_bSlideHide || !m_bSlideFinished) return;
    StartTracking();
    const QRect grown = frameGeometry().adjusted(-kTrackingMargin, -kTrackingMargin, kTrackingMargin, kTrackingMargin);
    m_bStayShown = !grown.contains(QCursor::pos());
    StartSlide(FALSE);
}

void CMainDlg::KeepReachable()
{
    // A docked window with docking on goes to its edge of the screen it is on now, out of sight or
    // not as it was; any other window is brought back inside the work area.
    if (m_dock.edge != kDockNone && AutoHideOn()) {
        if (m_bSlideHide) {
            MoveItself(DockedAwayRect(FrameRectOnScreen(), MeasureDockScreen(nullptr), m_dock));
            return;
        }
        DockRect r = FrameRectOnScreen();
        while (!SlideStep(m_dock.edge, false, MeasureDockScreen(nullptr), r)) {
        }
        MoveItself(r);
        return;
    }
    UndockInPlace();
}

void CMainDlg::UndockInPlace()
{
    StopTracking();
    KillTimer(kDockSlideTimer);
    DockRect r = FrameRectOnScreen();
    if (m_dock.sideDocked) {
        r.bottom = r.top + m_dock.heightBeforeSideDock;
        m_dock.sideDocked = FALSE;
    }
    m_dock.edge = kDockNone;
    m_bSlideHide = FALSE;
    m_bSlideFinished = TRUE;
    QPoint origin;
    MeasureDockScreen(&origin);
    MoveItself(KeepInside(r, ToDockRect(DockScreenOf()->availableGeometry().translated(-origin))));
}

BOOL CMainDlg::IsHiddenAtEdge() const
{
    return m_bSlideHide;
}

void CMainDlg::OnAutoHideChanged()
{
    if (!AutoHideOn() && m_dock.edge != kDockNone) UndockInPlace();
    // Docking keeps the window at least 200 x 400 while the user sizes it; without it the window's
    // own least size holds again.
    setMinimumSize(AutoHideOn() ? std::max(kMinWindowWidth, kDockMinWidth) : kMinWindowWidth,
                   AutoHideOn() ? std::max(kMinWindowHeight, kDockMinHeight) : kMinWindowHeight);
}
