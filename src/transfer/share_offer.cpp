#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "transfer/file_server.h"

#include <vector>

namespace {

constexpr DWORD kSharedFilesOffer = kCommandSendMsg | kOptionSendCheck | IPMSG_FILEATTACHOPT | kOptionAutomatic;
constexpr int kListRoom = 8192;

}  // namespace

BOOL CFileServer::OfferSharedFiles(BuddyRecord* peer, const std::vector<std::string>& paths)
{
    CMsgManager* manager = m_engine.m_pMsgManager;
    if (peer == nullptr || manager == nullptr) return FALSE;
    const auto packetNo = static_cast<DWORD>(manager->m_packetCounter++);
    std::string list;
    if (!paths.empty()) {
        // A new packet number never has an offer yet, so the offer is registered.
        int unlisted = 0;
        list = RegisterOffer(packetNo, paths, {peer}, kListRoom, &unlisted);
    }
    std::vector<char> datagram(kMaxPacketSize);
    int length = 0;
    manager->BuildPacket(datagram.data(), static_cast<long>(packetNo), kSharedFilesOffer, "", list.c_str(), &length,
                         list.empty() ? 0 : static_cast<int>(list.size()) + 1, 0);
    return manager->SendDatagram(peer->address, peer->port, datagram.data(), length);
}

std::string CFileServer::RegisterOffer(DWORD packetNo, const std::vector<std::string>& paths,
                                       const std::vector<BuddyRecord*>& recipients, int room, int* unlisted)
{
    *unlisted = 0;
    if (paths.empty()) return {};
    FileShareRecord* share = m_shares.AddShare(packetNo);
    if (share == nullptr) return {};
    for (const std::string& path : paths)
        m_shares.AddSharedFile(share, path);
    std::string list;
    const int written = EncodeAttachedFileList(share, list, room);
    const int held = static_cast<int>(share->files.size());
    if (written > 0 && written < held) *unlisted = held - written;
    m_shares.SetShareHosts(share, recipients);
    return list;
}
