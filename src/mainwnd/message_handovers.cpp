// The message sound and the plug-ins' events: the plug-ins' subsystem raises them when it is built;
// until then no plug-in judges a message. The sounds play on the engine's sound threads.
#include "chat/chat_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "app/messenger_app.h"

void CBuddyPanelDlg::PlayNotifySound(int which)
{
    StartNotifySound(which);
}

long CBuddyPanelDlg::FirePluginBeforeRecvMsg(const char*, const char*, const char*, const char*, const char*,
                                             const char*, const char*, long* result)
{
    if (result != nullptr) *result = 0;
    return 0;
}

void CBuddyPanelDlg::FirePluginUserEvent(PluginUserEvent, const std::vector<std::string>&)
{
}

void CBuddyPanelDlg::OnRemoteAssistEnded(const DWORD* address)
{
    constexpr COLORREF kEndedColour = 0xDE5921;
    BuddyRecord* buddy = address != nullptr ? FindBuddyByAddress(*address) : nullptr;
    CMessengerApp* app = CMessengerApp::Current();
    if (buddy == nullptr || app == nullptr) return;
    if (CChatDlg* chat = app->OpenChatWindow(buddy, ChatShowMode::kShow)) chat->AddNoticeLine("退出远程协助.", FALSE, kEndedColour);
}
