// The offer register: the files of a message to several recipients, kept under its packet number.
#include "transfer/attached_file_list.h"
#include "transfer/file_server.h"

#include <vector>

// Files the paths under the packet number and returns their encoded list, which is empty when
// there are no paths or no share record was made.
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
    // Counted against the files the record holds, not the paths given: 5 held and 3 written leave
    // 2. If nothing was written, the count stays 0.
    if (written > 0 && written < held) *unlisted = held - written;
    m_shares.SetShareHosts(share, recipients);
    return list;
}
