// The notice page the chat windows show beside the conversation, as written at every start, and its
// renewal in the open windows.
#include "app/messenger_app.h"
#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "groups/group_chat_dlg.h"
#include "mainwnd/web_notice.h"

// The result is kept in m_bWebAccessPageAvailable, on which both the page link of the chat windows
// and RefreshChatSidePages depend. Open windows are not renewed here. Settings may be null; the
// service address is then empty.
BOOL CMessengerApp::WriteDefaultNoticePage()
{
    m_bWebAccessPageAvailable =
        SaveNoticeHtml(GetWebAccessPagePath(),
                       DefaultNoticePageHtml(
                           m_pSettings, m_pSettings != nullptr ? m_pSettings->WebServiceUrl : std::string()),
                       false, PageBackground(m_pSettings))
            ? TRUE
            : FALSE;
    return m_bWebAccessPageAvailable;
}

void CMessengerApp::NoticePageWritten()
{
    // The flag must be set first: RefreshChatSidePages returns at once while it is FALSE.
    m_bWebAccessPageAvailable = TRUE;
    RefreshChatSidePages();
}

void CMessengerApp::RecolorNoticePage(std::optional<COLORREF> background)
{
    // The windows load the page again only if the recolouring reports success.
    if (RecolorNoticeHtml(GetWebAccessPagePath(), background)) RefreshChatSidePages();
}

void CMessengerApp::AddNewsLink(DWORD id, const std::string& caption, const std::string& address)
{
    m_chatWindows.AddNewsLink(id, caption, address);
}

void CMessengerApp::RefreshChatSidePages()
{
    if (!m_bWebAccessPageAvailable) return;
    const CNodeList& chats = m_chatWindows.Windows();
    // Walks from the tail to the head. The cast is unchecked, so the list may hold nothing but
    // CChatDlg nodes.
    for (ListNode* node = chats.GetTail(); node != nullptr; node = chats.GetPrev(node)) {
        CChatDlg& chat = *static_cast<CChatDlg*>(node);
        // A window whose handle does not exist yet is passed over.
        if (chat.GetSafeHwnd() != nullptr) chat.m_sideWebPage.Renew(chat.m_pSettings);
    }
    // The group windows show the same page.
    m_groupWindows.ForEach([](CGroupChatDlg& window) { window.m_webStrip.Renew(window.m_pSettings); });
}
