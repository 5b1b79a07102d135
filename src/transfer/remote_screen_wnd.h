#pragma once
// The remote viewer's picture of the assisted desktop: drawn at its own size on a grey ground, with
// scroll bars where it is larger than the window. In control mode the pointer is the arrow, in view
// only mode a crossed one. Its mouse and key events go to the viewer, with positions in the remote
// screen's pixels (the scroll offsets added).
#include <QAbstractScrollArea>
#include <QImage>

#include <functional>

class QInputEvent;

class CRemoteScreenWnd : public QAbstractScrollArea {
public:
    explicit CRemoteScreenWnd(QWidget* parent = nullptr);

    // A null picture only repaints; a picture of another size sets the scroll bars up again.
    void SetImage(const QImage& image);
    const QImage& Image() const { return m_image; }
    void SetControlMode(bool control);
    bool ControlMode() const { return m_control; }
    void SetFullScreen(bool fullScreen);
    // The point of the remote screen under a point of the picture's area.
    QPoint RemotePoint(const QPoint& viewportPoint) const;

    // The viewer's handler of every mouse, wheel and key event on the picture.
    std::function<void(QInputEvent*)> onInput;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void UpdateScrollBars();

    QImage m_image;
    bool m_control = false;
    bool m_fullScreen = false;
};
