/*
 * Builds the text of share requests from a stack of opened folders, each kept with its check
 * token. Enter pushes a level and Leave pops one, and Request then describes the level now on top.
 * BuildShareDownloadRequest gets the path as an argument and chooses command and item format by
 * whether it is empty.
 */
#include "transfer/share_browse.h"

#include "net/message_commands.h"

std::string ShareBrowseTrail::FolderPath() const
{
    std::string path;
    for (const Level& level : m_folders) path += "\\" + level.name;
    return path;
}

void ShareBrowseTrail::Clear()
{
    m_folders.clear();
}

// Needs at least one open folder, since it reads the last level. Share 7 with "Docs" written at
// 09:30 gives "7::09:30::\Docs".
std::string ShareBrowseTrail::Request(int shareId) const
{
    return std::to_string(shareId) + "::" + m_folders.back().token + "::" + FolderPath();
}

std::optional<std::string> ShareBrowseTrail::Enter(const SharedItem& folder)
{
    if (folder.isFile || folder.IsWayUp() || folder.name.empty()) return std::nullopt;
    m_folders.push_back({folder.name, folder.CheckToken()});
    return Request(folder.shareId);
}

std::optional<std::string> ShareBrowseTrail::Leave(const SharedItem& wayUp)
{
    if (!m_folders.empty()) m_folders.pop_back();
    if (m_folders.empty()) return std::nullopt;
    return Request(wayUp.shareId);
}

std::string WithSharePassword(const std::string& password, const std::string& request)
{
    return password.empty() ? request : password + "||" + request;
}

std::optional<ShareRequest> BuildShareDownloadRequest(const std::vector<const SharedItem*>& ticked,
                                                      const std::string& folderPath, const std::string& password)
{
    const bool top = folderPath.empty();
    ShareRequest request{top ? kCommandGetSharedFiles : kCommandGetFolderFiles,
                         WithSharePassword(password, top ? std::string() : folderPath + ">")};
    // Up to here the body is prefix: one longer than head already holds an item and needs a ';',
    // and one still equal to it at the end got no item.
    const std::size_t head = request.body.size();
    for (const SharedItem* item : ticked) {
        if (item == nullptr || item->IsWayUp()) continue;
        const std::string id = std::to_string(item->shareId);
        const std::string entry = top ? id + "_" + item->CheckToken() : id + "<" + item->CheckToken() + "<" + item->name;
        const std::size_t separator = request.body.size() > head ? 1 : 0;
        // The first item that does not fit ends the loop, so shorter ones after it are left out
        // too.
        if (request.body.size() + separator + entry.size() >= kShareRequestLimit) break;
        if (separator != 0) request.body += ';';
        request.body += entry;
    }
    if (request.body.size() == head) return std::nullopt;
    return request;
}
