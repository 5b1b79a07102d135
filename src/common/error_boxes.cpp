/*
 * Builds the text of a failure message from the caller's words and an error code, and shows it at
 * once or from the event loop. The code is fetched first, since later calls may overwrite it.
 */
#include "common/error_boxes.h"

#include "platform/last_error.h"
#include "platform/message_box.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kErrorCaption = "消息";

std::string ErrorText(const char* what, const char* codeText)
{
    return std::string(what != nullptr ? what : "") + " error = " + codeText;
}

int ShowErrorBox(const char* what, const char* codeText, HWND parent)
{
    return MessageBox(parent, ErrorText(what, codeText), kErrorCaption, MB_OK);
}

// The last error in hexadecimal, read before anything else can change it.
std::string LastErrorCode()
{
    char code[16];
    std::snprintf(code, sizeof code, "%x", static_cast<unsigned>(GetLastError()));
    return code;
}

}  // namespace

int ShowLastErrorBox(const char* what, HWND parent)
{
    return ShowErrorBox(what, LastErrorCode().c_str(), parent);
}

void ShowLastErrorBoxLater(const char* what)
{
    // The text is finished here and copied into the lambda, because by the time a queued box
    // appears the last error may have changed and what may be gone. With no application object
    // there is no queue, so the box is shown directly.
    const std::string text = ErrorText(what, LastErrorCode().c_str());
    auto show = [text] { AskQuestion(nullptr, text, kErrorCaption, MB_OK, [](int) {}); };
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, show, Qt::QueuedConnection);
    else
        show();
}

int ShowSocketErrorBox(const char* what, HWND parent)
{
    char code[16];
    std::snprintf(code, sizeof code, "%d", WSAGetLastError());
    return ShowErrorBox(what, code, parent);
}
