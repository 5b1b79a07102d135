#pragma once
// The vertical folder bar that fills the main window: one caption per folder, the selected folder's
// caption and those before it at the top, the later ones at the bottom, and the selected folder's
// body window in the space between. The bar paints only its captions; bodies paint themselves.
#include "controls/frame_update.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;

// To the owner on every folder selection: wParam 5, lParam the new folder index.
constexpr UINT WM_FOLDERBAR_SELECTED = WM_USER + 14;
constexpr WPARAM FOLDERBAR_SELECTED_CODE = 5;
// To a body window after a click on a caption: (0, 0) it was just selected by the click, (1, 0) the
// left button clicked its caption while it was selected, (1, 1) the right button went down there.
constexpr UINT WM_FOLDERBAR_CAPTION_CLICK = WM_USER + 195;

constexpr DWORD FOLDERBAR_ANIMATE = 0x100;  // creation flag: slide when the folder changes

struct OutBarFolder {
    std::string caption;      // GBK
    DWORD data = 0;           // given when the folder was added
    QPointer<QWidget> body;  // not owned: its owner destroys it, which leaves the folder empty
};

class CGfxOutBarCtrl : public QFrame, public MessageWindow {
public:
    explicit CGfxOutBarCtrl(QWidget* parent = nullptr);
    ~CGfxOutBarCtrl() override;

    // Places the bar in its parent with a thin sunken edge and gives it a window handle; shown when
    // the style has WS_VISIBLE. FALSE when the bar already has a handle.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id, DWORD flags);
    UINT GetDlgCtrlID() const { return m_controlId; }
    // The window told of folder changes; the parent's window until one is set.
    void SetOwner(HWND owner) { m_owner = owner; }

    // Folders here hold body windows only, so there are no item icons whose animation this period
    // would drive; the value is kept for callers that read it.
    void SetAnimationTickCount(int ms) { m_animationTickCount = ms; }
    int GetAnimationTickCount() const { return m_animationTickCount; }

    // Appends a folder (a null caption is empty) and returns its index; neither repaints nor moves
    // or shows the body.
    int AddFolderBar(const char* caption, QWidget* body, DWORD data = 0);
    // Takes a folder out (its body stays where it is, hidden or not); when it was the selected one the
    // first folder shows, without telling the owner.
    void RemoveFolder(int folder);
    // Replaces a folder's caption without repainting: the caller invalidates the bar.
    void SetFolderText(int folder, const char* text);
    // Repaints at the next frame: captions that change with every entry of a storm are drawn once per
    // frame.
    void UpdateSoon() { m_frameUpdate.Request(); }
    // A folder's caption; empty for an index outside the folders.
    std::string GetFolderText(int folder) const;
    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    // Hides the old body, selects the folder, moves its body into place and shows it, tells the
    // owner and repaints; slides from the old folder to the new one when animation is on.
    void SetSelFolder(int folder);
    int GetSelFolder() const { return m_selectedFolder; }
    // The body of the folder, of the selected folder for a negative index; null when there is none.
    QWidget* GetFolderChild(int folder = -1) const;
    // Frame, gradient top, gradient bottom at rest and gradient bottom while pressed; no repaint.
    void SetFolderColors(COLORREF frame, COLORREF top, COLORREF bottom, COLORREF pressedBottom);

    // Geometry in client coordinates (inside the edge). FALSE for an index outside the folders.
    BOOL GetFolderRect(int folder, RECT* out) const;
    void GetInsideRect(RECT* out) const;
    // The folder whose caption holds the client point, -1 for none.
    int HitTestFolder(POINT point) const;

    // The slide runs on a timer with the animation delay between frames; tests step it directly.
    BOOL IsAnimating() const { return m_slide != nullptr; }
    // Shows the next frame; at the end removes the slide and returns FALSE.
    BOOL StepAnimation();

    // Raised when a click (not program code) switches folders, with the old and the new index; the
    // main window passes it on to the plug-ins.
    std::function<void(int oldFolder, int newFolder)> m_onFolderClicked;

    COLORREF m_backgroundColor;
    int m_captionHeight = 22;
    int m_animationDelay = 10;  // ms after each frame of the slide; negative turns the slide off
    DWORD m_flags = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Slide;

    QRect ClientRect() const;  // (0, 0, client size)
    QPoint ClientPoint(const QPointF& widgetPoint) const;
    QRect CaptionRect(int folder, int selected) const;
    QRect InsideRect(int selected) const;
    void MoveBody(QWidget* body, const QRect& inside) const;
    void InvalidateCaption(int folder);
    void DrawCaption(QPainter& dc, const QRect& rect, const std::string& caption, bool pressed) const;
    QImage RenderCaptionAndBody(int folder, int selected, bool withCaption) const;
    void StartSlide(int from, int to);
    void ShowSlideFrame();
    void EndSlide();
    void OnLeftButtonDown(QPoint point);
    void OnLeftButtonUp(QPoint point);
    void SendToBody(int folder, WPARAM wParam, LPARAM lParam) const;

    std::vector<std::unique_ptr<OutBarFolder>> m_folders;
    int m_selectedFolder = 0;
    COLORREF m_frameColor = 0;
    COLORREF m_gradientTopColor = 0xFFFFFF;
    COLORREF m_gradientBottomColor = 0xFFFFFF;
    COLORREF m_pressedBottomColor = 0xFFFFFF;
    int m_animationTickCount = 0;
    UINT m_controlId = 0;
    HWND m_owner = nullptr;

    FrameUpdate m_frameUpdate{this};
    int m_trackedFolder = -1;  // the caption held down by the left button
    bool m_trackedPressed = false;

    std::unique_ptr<Slide> m_slide;
    QLabel* m_slideLayer = nullptr;  // shows the frames above the bodies while sliding
    QTimer m_slideTimer;
};
