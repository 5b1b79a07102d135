#pragma once
// The quick-reply menu that an empty Send opens under the send button of the one-to-one and group
// windows, and its commands: a reply goes to the end of the input box (the user sends it), the last
// item edits the replies and saves them at once.
#include "chat/quick_replies.h"
#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <memory>

class CMsgRichEdit;
class CSettings;
class QMenu;
class QWidget;

class QuickReplyMenu {
public:
    QuickReplyMenu();
    ~QuickReplyMenu();
    // Shows the menu, with the plug-ins' items of the window's menu kind, at the lower-left corner of
    // the button; runCommand gets the chosen command. Nothing shows without settings.
    void Show(CSettings* settings, QWidget* sendButton, std::int32_t pluginKind,
              const std::function<void(UINT)>& runCommand);
    // Runs a command of the menu for the window with that input box; FALSE for any other command.
    static BOOL Run(UINT command, CSettings* settings, CMsgRichEdit& input, QWidget* dialogParent);

private:
    std::unique_ptr<QMenu> m_menu;
};
