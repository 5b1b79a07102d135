// Hand-overs of the buddy panel: the sounds, which play on the engine's sound threads, and the
// remote viewer's word that an assistance ended, shown in the peer's chat window.
#include "chat/chat_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/shell_services.h"
#include "net/msg_engine.h"

void CBuddyPanelDlg::PlayNotifySound(int which)
{
    m_engine.StartNotifySound(which);
}

void CBuddyPanelDlg::OnRemoteAssistEnded(const DWORD* address)
{
    constexpr COLORREF kEndedColour = 0xDE5921;
    BuddyRecord* buddy = address != nullptr ? FindBuddyByAddress(*address) : nullptr;
    if (buddy == nullptr) return;
    if (CChatDlg* chat = Shell().OpenChatWindow(buddy, ChatShowMode::kShow)) chat->AddNoticeLine("退出远程协助.", FALSE, kEndedColour);
}
