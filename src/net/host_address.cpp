// The free address and path helpers declared beside the network message manager.
#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "net/msg_manager.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <string>

DWORD ResolveHostAddress(const char* text)
{
    if (text == nullptr) return 0;
    const in_addr_t dotted = inet_addr(text);
    if (dotted != INADDR_NONE) return dotted;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &found) != 0 || found == nullptr) return 0;
    const DWORD address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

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
