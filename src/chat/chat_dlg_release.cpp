// Freeing a closed chat window once nothing of it is pending, so that a long run with many peers
// does not keep every window it ever opened.
#include "chat/chat_dlg.h"
#include "chat/chat_links.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "transfer/file_share_manager.h"

BOOL CChatDlg::IsSendingFinished()
{
    // The program sends no pictures of its own yet, so the last message's receipts are all there is.
    return AllRecipientsAcknowledged();
}

BOOL CChatDlg::HasUnfinishedShare() const
{
    if (m_peers.empty() || m_peers.front() == nullptr || m_pFileShareManager == nullptr) return FALSE;
    const BuddyRecord& peer = *m_peers.front();
    for (const auto& share : m_pFileShareManager->Shares()) {
        const std::size_t files = share->files.size();
        for (std::size_t h = 0; h < share->hosts.size(); ++h) {
            const BuddyRecord* host = share->hosts[h];
            if (host == nullptr) continue;
            const bool samePeer = FixedFieldText(host->identity) == FixedFieldText(peer.identity) ||
                                  host->address == peer.address;
            if (!samePeer) continue;
            for (std::size_t f = 0; f < files; ++f)
                if (h * files + f < share->status.size() && share->status[h * files + f] != kFileReceived)
                    return TRUE;
        }
    }
    return FALSE;
}

BOOL CChatDlg::ReleaseIfIdle()
{
    if (GetSafeHwnd() == nullptr || isVisible() || m_listRecv.GetItemCount() > 0) return FALSE;
    if (m_pSettings == nullptr || m_pSettings->CloseDialogDeleteRes == 0) return FALSE;
    const ChatLinks& links = GetChatLinks();
    if (!IsSendingFinished() || (links.isPendingChat && links.isPendingChat(this)) || HasUnfinishedShare())
        return FALSE;
    // A window whose assistance or voice call runs keeps its buttons, timers and notices for it.
    if (m_features.SessionRuns()) return FALSE;
    // Only the registry frees its windows (a window it does not hold stays as it is).
    if (!links.releaseChat || !links.releaseChat(this)) return FALSE;
    DestroyWindow();
    return TRUE;
}
