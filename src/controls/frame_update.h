#pragma once
// One paint of a widget at the next frame, however often it is asked for meanwhile: a burst of changes
// (a storm of entries, a burst of messages) is drawn once per frame instead of once per change.
#include <QTimer>

class QWidget;

class FrameUpdate {
public:
    static constexpr int kFrameMs = 16;

    explicit FrameUpdate(QWidget* widget);
    void Request();

private:
    QTimer m_timer;
};
