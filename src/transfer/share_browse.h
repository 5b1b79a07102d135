#pragma once
// Where a share window stands in another user's shares and the requests it sends from there. At the
// top level it shows the shares themselves; a double click on a folder goes one level down, ".." one
// level up. Each folder opened keeps its check token ("%H:%M" of its last write), so that its parent can
// be asked for again on the way up. Requests carry the user's scrambled share password in front
// ("<password>||") when one was given.
#include "platform/win_types.h"
#include "transfer/shared_items.h"

#include <optional>
#include <string>
#include <vector>

// Requests stay below this many bytes.
inline constexpr std::size_t kShareRequestLimit = 16384;

struct ShareRequest {
    DWORD command = 0;
    std::string body;
};

class ShareBrowseTrail {
public:
    bool AtTop() const { return m_folders.empty(); }
    // "\folder\sub" below the share's parent folder, empty at the top.
    std::string FolderPath() const;
    void Clear();

    // Goes into the listed folder: the folder request ("%d::%s::%s": share, token, folder path) for it;
    // nothing for a file or the way up.
    std::optional<std::string> Enter(const SharedItem& folder);
    // Goes up one level through the way up (which carries the share number): the folder request for the
    // parent, or nothing when that is the top level.
    std::optional<std::string> Leave(const SharedItem& wayUp);

private:
    struct Level {
        std::string name;
        std::string token;
    };
    std::string Request(int shareId) const;

    std::vector<Level> m_folders;
};

// "<password>||<request>", or the request alone without a password.
std::string WithSharePassword(const std::string& password, const std::string& request);

// The download request for the ticked items where the trail stands: at the top level items "%d_%s"
// joined by ';' (0x93), inside a folder "<folder path>>" and items "%d<%s<%s" (0x97). The way up is
// left out, and items only while the body stays below the limit; nothing when no item remains.
std::optional<ShareRequest> BuildShareDownloadRequest(const std::vector<const SharedItem*>& ticked,
                                                      const std::string& folderPath, const std::string& password);
