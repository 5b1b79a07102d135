#pragma once
// A folder bar in a recording owner window, with coloured body windows that record what they get.
#include "mainwnd/gfx_out_bar_ctrl.h"
#include "platform/message_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <vector>

struct ReceivedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const ReceivedMessage&) const = default;
};

class RecordingWindow : public QWidget, public MessageWindow {
public:
    explicit RecordingWindow(QWidget* parent = nullptr) : QWidget(parent) { CreateWindowHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_CREATE) received.push_back({message, wParam, lParam});
        return 0;
    }
    std::vector<ReceivedMessage> received;
};

// A body that paints itself in one solid colour.
inline RecordingWindow* MakeBody(QWidget* parent, QColor colour)
{
    auto* body = new RecordingWindow(parent);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, colour);
    body->setPalette(palette);
    body->setAutoFillBackground(true);
    body->hide();
    return body;
}

constexpr COLORREF kFrame = 0x0000FF;
constexpr COLORREF kTop = 0xFFFFFF;
constexpr COLORREF kRest = 0x00FF00;
constexpr COLORREF kPressed = 0xFF0000;
const QColor kBodyColours[] = {QColor(200, 0, 0), QColor(0, 0, 200), QColor(0, 150, 0), QColor(150, 150, 0),
                               QColor(0, 150, 150)};

class FolderBarTest : public ::testing::Test {
protected:
    // A bar of 200 x 300 (198 x 298 inside its edge) with `count` folders, folder `selected` chosen.
    void Build(int count, int selected, DWORD flags = 0)
    {
        owner.resize(400, 400);
        owner.show();
        bar = new CGfxOutBarCtrl();
        ASSERT_TRUE(bar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 300}, &owner, 134, flags));
        bar->SetFolderColors(kFrame, kTop, kRest, kPressed);
        for (int i = 0; i < count; ++i) {
            bodies.push_back(MakeBody(bar, kBodyColours[i % 5]));
            bar->AddFolderBar(QStringLiteral("folder %1").arg(i).toLatin1().constData(), bodies.back());
        }
        bar->SetSelFolder(selected);
        while (bar->StepAnimation()) {
        }
        owner.received.clear();
        for (auto* body : bodies)
            body->received.clear();
    }

    // Sends a mouse event at a client point (the edge is one pixel wide).
    void Mouse(QEvent::Type type, QPoint client, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF local = client + QPoint(1, 1);
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, local, bar->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
    }

    void Click(QPoint client, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonPress, client, button);
        Mouse(QEvent::MouseButtonRelease, client, button);
    }

    // The bar as drawn, in client coordinates.
    QImage Picture() const { return bar->grab(QRect(1, 1, 198, 298)).toImage(); }

    RecordingWindow owner;
    CGfxOutBarCtrl* bar = nullptr;  // a child of the owner
    std::vector<RecordingWindow*> bodies;
};
