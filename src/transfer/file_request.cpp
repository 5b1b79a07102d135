/*
 * Builds the text that asks a sender for one offered item, and opens the TCP connection that
 * carries it. The connection is made without blocking, so that a cleared keepGoing ends the wait
 * within about a second. A socket handed back is blocking again and has already taken the whole
 * request; on a failure after it was opened it is closed here.
 */
#include "transfer/file_request.h"

#include "net/msg_manager.h"
#include "platform/last_error.h"
#include "platform/stream_io.h"
#include "transfer/file_share_manager.h"

#include <cstdio>
#include <sys/socket.h>

std::string BuildFileRequest(CMsgManager& manager, DWORD offerPacketNo, const SharedFileRecord& item)
{
    char body[64];
    const bool folder = ItemKind(item.attributes) == kItemFolder;
    // Numbers go out in hexadecimal: for offer 6699 and item 3 a folder's body is "1a2b:3:", while
    // a file's is "1a2b:3:0:", its last field the offset to start from.
    if (folder)
        std::snprintf(body, sizeof body, "%x:%x:", static_cast<unsigned>(offerPacketNo),
                      static_cast<unsigned>(item.index));
    else
        std::snprintf(body, sizeof body, "%x:%x:%x:", static_cast<unsigned>(offerPacketNo),
                      static_cast<unsigned>(item.index), 0u);
    std::string packet(kMaxPacketSize, '\0');
    int length = 0;
    manager.BuildPacket(packet.data(), static_cast<long>(manager.NextPacketNumber()),
                        folder ? kCommandGetDirFiles : kCommandGetFileData, body, nullptr, &length, 0, 0);
    packet.resize(static_cast<std::size_t>(length));
    // The request is a text; the header builder counts its terminating NUL, which is not sent.
    while (!packet.empty() && packet.back() == '\0')
        packet.pop_back();
    return packet;
}

SOCKET OpenFileRequest(DWORD address, DWORD port, const std::string& request,
                       const std::atomic<bool>& keepGoing, int timeoutSteps)
{
    const SOCKET socket = OpenSocket(SOCK_STREAM);
    if (socket == INVALID_SOCKET) return INVALID_SOCKET;
    bool connected = SetNonBlocking(socket, true) == 0 &&
                     (ConnectSocket(socket, address, port) == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
    for (int step = 0; connected && keepGoing && step < timeoutSteps; ++step) {
        const int ready = WaitForSocket(socket, true, 1000);
        if (ready < 0) connected = false;
        if (ready > 0) break;
    }
    // A refused connection also ends the wait as writable, so SO_ERROR must be read too. The wait
    // of zero sorts out a loop that ran out of steps with the connection still pending.
    connected = connected && keepGoing && GetIntOption(socket, SOL_SOCKET, SO_ERROR) == 0 &&
                WaitForSocket(socket, true, 0) > 0 && SetNonBlocking(socket, false) == 0;
    if (!connected || SendBytes(socket, request.data(), static_cast<int>(request.size())) !=
                          static_cast<int>(request.size())) {
        CloseSocket(socket);
        return INVALID_SOCKET;
    }
    return socket;
}
