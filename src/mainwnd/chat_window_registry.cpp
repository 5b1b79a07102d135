// The chat windows of the run: one per peer, found by the peer's names, address and port, created
// hidden or shown as the caller asks, and kept until the end of the run.
#include "chat/chat_dlg.h"
#include "common/ip_address_text.h"
#include "common/string_helpers.h"
#include "mainwnd/messenger_app.h"
#include "net/host_display_text.h"
#include "platform/text_encoding.h"

#include <arpa/inet.h>
#include <cstdio>
#include <string>

namespace {

enum ShowMode { kShowNone = 0, kShow = 1, kShowInFront = 2, kFindOnly = 3 };

// Matches only a window with exactly one peer, so a window with several peers is never taken for a
// private chat with one of them.
bool IsPeerOf(const CChatDlg& chat, const BuddyRecord& buddy)
{
    if (chat.m_peers.size() != 1 || chat.m_peers.front() == nullptr) return false;
    const BuddyRecord& peer = *chat.m_peers.front();
    if (!IsSameHostId(peer, buddy) || peer.address != buddy.address || peer.port != buddy.port) return false;
    // Identities decide only when both sides have one: an empty identity matches "abc", but "abc"
    // does not match "abd".
    return peer.identity[0] == '\0' || buddy.identity[0] == '\0' ||
           FixedFieldText(peer.identity) == FixedFieldText(buddy.identity);
}

}  // namespace

std::string ChatWindowTitle(const BuddyRecord& buddy)
{
    // The bytes are read as GBK by the callers that set the title. The address is stored in
    // network order, hence ntohl.
    std::string title = "与 " + std::string(FixedFieldText(buddy.displayName)) + "(" +
                        std::string(FixedFieldText(buddy.hostName)) +
                        ") 对话中 (IP:" + FormatIpAddress(ntohl(buddy.address)) + ")";
    const std::string group(TrimWhiteSpace(FixedFieldText(buddy.peerGroup)));
    if (!group.empty()) title += " 组名:" + group;
    return title;
}

namespace {

void ApplyShowMode(CChatDlg& chat, int showMode)
{
    if (showMode == kShow) chat.ShowAndActivate(FALSE);
    if (showMode == kShowInFront) chat.ShowAndActivate(TRUE);
}

}  // namespace

// Returns the buddy's window, or null for a null buddy, a non-zero `reserved`, or a search that
// finds nothing and may not create. createMode counts only together with kFindOnly.
CChatDlg* CMessengerApp::OpenChatWindow(BuddyRecord* buddy, int reserved, int showMode, int createMode,
                                        QWidget*)
{
    if (buddy == nullptr || reserved != 0) return nullptr;
    for (ListNode* node = m_chatWindows.GetTail(); node != nullptr; node = m_chatWindows.GetPrev(node)) {
        auto* chat = static_cast<CChatDlg*>(node);
        if (!IsPeerOf(*chat, *buddy)) continue;
        // A mere search leaves the window's title and visibility alone.
        if (showMode == kFindOnly) return chat;
        // Rebuilt from the record passed in, so an older window takes on the names and group the
        // buddy has now.
        chat->setWindowTitle(GbkToQString(ChatWindowTitle(*buddy)));
        ApplyShowMode(*chat, showMode);
        return chat;
    }
    if (showMode == kFindOnly) {
        if (createMode == 0) return nullptr;
        // With kFindOnly, createMode 1 makes a hidden window and any other non-zero value, such as
        // 2, a shown one.
        showMode = createMode == 1 ? kShowNone : kShow;
    }
    auto* chat = new CChatDlg();
    chat->CreateWindowHandle();  // its timers and posted messages need it
    chat->AddPeer(buddy);
    chat->setWindowTitle(GbkToQString(ChatWindowTitle(*buddy)));
    // From here on the list holds the window, and DeleteChatWindows deletes it.
    m_chatWindows.AddHead(chat);
    ApplyShowMode(*chat, showMode);
    return chat;
}

void CMessengerApp::DeleteChatWindows()
{
    while (ListNode* node = m_chatWindows.GetTail()) {
        // Unlinked before the delete, so the list never holds a dead node and the next GetTail
        // gives another window.
        CNodeList::Unlink(node);
        delete static_cast<CChatDlg*>(node);
    }
}
