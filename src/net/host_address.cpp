// The free address and path helpers declared beside the network message manager.
#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "net/msg_manager.h"

#include <cstring>
#include <string>

void ExpandToFullPath(char* path)
{
    constexpr std::size_t kFullPathRoom = 1024;
    constexpr int kMaxPathLength = 260;
    if (std::strstr(path, "\\\\") != nullptr && std::strchr(path, ':') != nullptr) return;
    std::string fullPath;
    if (!GetFullPathName(path, fullPath) || fullPath.size() >= kFullPathRoom) return;
    if (fullPath.empty() || fullPath.back() == '/') return;  // names no file
    CopyStringN(path, fullPath.c_str(), kMaxPathLength);
}
