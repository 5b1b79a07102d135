/*
 * Reads the text as a dotted address first and asks the system's resolver only when that fails.
 */
#include "platform/host_names.h"

#include <arpa/inet.h>
#include <netdb.h>

DWORD ResolveHostAddress(const char* text)
{
    if (text == nullptr) return 0;
    const in_addr_t dotted = inet_addr(text);
    if (dotted != INADDR_NONE) return dotted;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from repeating each address per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &found) != 0 || found == nullptr) return 0;
    const DWORD address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}
