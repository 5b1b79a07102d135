#pragma once
// A window that records the messages it receives, for controls that post or send to their owner.
#include "platform/message_window.h"

#include <QWidget>

#include <vector>

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const RecordedMessage&) const = default;
};

class MessageRecorder : public QWidget, public MessageWindow {
public:
    explicit MessageRecorder(QWidget* parent = nullptr) : QWidget(parent) { CreateWindowHandle(); }
    ~MessageRecorder() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER) messages.push_back({message, wParam, lParam});
        return 0;
    }

    std::vector<RecordedMessage> messages;
};
