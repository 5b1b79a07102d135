#pragma once
// The screenshot tool of the chat windows: it freezes the whole desktop, covers it with that picture
// on top of everything, lets the user draw and adjust a selection, and on a double click inside the
// selection puts that part of the frozen picture on the clipboard and closes with IDOK. Esc and the
// right button clear the selection, or close with IDCANCEL when there is none. A read-out panel shows
// the pixel's colour under the cursor and what to do next.
#include "media/capture_selection.h"
#include "platform/win_types.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QEventLoop;

// The read-out panel: a blue panel with its text, jumping to the other top corner when the mouse
// comes over it.
class CCaptureTipEdit : public QWidget {
public:
    explicit CCaptureTipEdit(QWidget* parent);
    void SetText(const QString& text);
    const QString& Text() const { return m_text; }
    bool OnRight() const { return m_onRight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString m_text;
    bool m_onRight = false;
};

class CScreenCaptureDlg : public QWidget {
public:
    // Takes the frozen picture of the desktop (desktop coordinates start at origin). A null picture
    // makes the tool show its failure and close at once.
    CScreenCaptureDlg(QImage frozen, QPoint origin);
    ~CScreenCaptureDlg() override;

    // Runs the tool; IDOK with the chosen part in Picture() (also on the clipboard), else IDCANCEL.
    int DoModal();
    const QImage& Picture() const { return m_picture; }
    CaptureSelection& Selection() { return m_selection; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateTipText();
    void DrawSelectionInfo(class QPainter& dc);
    void Finish(int result);

    QImage m_frozen;
    QPoint m_origin;
    QImage m_picture;
    CaptureSelection m_selection;
    CCaptureTipEdit* m_tip = nullptr;
    QEventLoop* m_loop = nullptr;
    int m_result = 0;
};

// Freezes the desktop and runs the tool over it; a session whose screens cannot be read, or a desktop
// too large to send, is told to the user and gives IDCANCEL. The chosen part comes in *picture.
int RunScreenCapture(QImage* picture);

// While a script is installed, no tool shows: the script answers as the user would (IDOK with the
// picture, or IDCANCEL). An empty function removes it.
using ScreenCaptureScript = std::function<int(QImage* picture)>;
void SetScreenCaptureScript(ScreenCaptureScript script);
