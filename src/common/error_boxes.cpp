#include "common/error_boxes.h"

#include "platform/last_error.h"
#include "platform/message_box.h"

#include <cstdio>
#include <string>

namespace {

int ShowErrorBox(const char* what, const char* codeText, HWND parent)
{
    return MessageBox(parent, std::string(what != nullptr ? what : "") + " error = " + codeText, "消息",
                      MB_OK);
}

}  // namespace

int ShowLastErrorBox(const char* what, HWND parent)
{
    char code[16];
    std::snprintf(code, sizeof code, "%x",
                  static_cast<unsigned>(GetLastError()));  // read before anything else
    return ShowErrorBox(what, code, parent);
}

int ShowSocketErrorBox(const char* what, HWND parent)
{
    char code[16];
    std::snprintf(code, sizeof code, "%d", WSAGetLastError());
    return ShowErrorBox(what, code, parent);
}
