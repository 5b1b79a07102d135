/*
 * Turns links and received items into requests to the desktop's handler. A link from message text
 * must first pass OpenableMessageLink, which gives back an address or an empty string, and an
 * empty one never reaches the handler. A received file or folder goes there by its path, and a
 * failure is told to the user in a box.
 */
#include "chat/chat_link_opening.h"

#include "common/string_helpers.h"
#include "platform/message_box.h"
#include "platform/message_window.h"
#include "platform/shell.h"

std::string OpenableMessageLink(const std::string& link)
{
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (StartsWithIgnoringCase(link, scheme) && link.size() > std::char_traits<char>::length(scheme))
            return link;
    if (StartsWithIgnoringCase(link, "www.")) return "http://" + link;
    return std::string();
}

bool OpenMessageLink(const std::string& link)
{
    const std::string address = OpenableMessageLink(link);
    return !address.empty() && OpenWithDesktopHandler(address).Started();
}

std::string CannotOpenReceivedText(const std::string& path, bool folder, const std::string& reason)
{
    return std::string(folder ? "无法打开文件夹" : "无法打开文件") + "“" + path + "”：" + reason + "。";
}

// The failure text is built from copies of the arguments, because the handler may report after
// this function has returned.
void OpenReceivedItem(HWND owner, const std::string& path, bool folder)
{
    // A box that does not wait: the failure may arrive later, from the event loop.
    const auto tell = [owner, path, folder](const std::string& reason) {
        // The owner is checked when the box appears, since the chat window may be gone by then;
        // the box then has no owner.
        AskQuestion(IsWindow(owner) ? owner : nullptr, CannotOpenReceivedText(path, folder, reason), "提示",
                    MB_OK | MB_ICONWARNING, [](int) {});
    };
    const ProgramStartResult started = OpenWithDesktopHandler(path, tell);
    if (!started.Started()) tell(started.reason);
}
