#pragma once
// A window that records the WM_COMMAND ids its controls or menus send it.
#include "platform/message_window.h"

#include <QWidget>

#include <vector>

class CommandSink : public QWidget, public MessageWindow {
public:
    CommandSink() { CreateWindowHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_COMMAND) commands.push_back(static_cast<int>(wParam));
        return 0;
    }
    std::vector<int> commands;
};
