#include "mainwnd/pending_icon.h"

#include "chat/chat_dlg.h"
#include "chat/unseen_chats.h"

int PendingImageIndex(int kind, const BuddyRecord& peer, int imageCount)
{
    if (kind == 1) return kGroupRoomImage;
    // Icon numbers come from peers, so they are compared without overflow.
    const long index = peer.extensionLevel != 0 ? static_cast<long>(peer.headIcon) + 1 : 0;
    if (index >= 0 && index < imageCount) return static_cast<int>(index);
    const long second = static_cast<long>(peer.announcedHeadIcon) + 1;
    if (second >= 0 && second < imageCount) return static_cast<int>(second);
    return 1;
}

const BuddyRecord* PendingPeer(const QObject* entry)
{
    if (const auto* chat = dynamic_cast<const CChatDlg*>(entry))
        return chat->m_peers.empty() ? nullptr : chat->m_peers.front();
    if (const auto* unseen = dynamic_cast<const UnseenChat*>(entry)) return unseen->Peer();
    return nullptr;
}
