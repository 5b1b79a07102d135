/*
 * Turns commands, answers and the greeting of an assistance link into bytes for a socket and takes
 * bytes back off it. Nothing is kept between calls: a frame goes out in one send, and a receive
 * hands over what one recv brought.
 */
#include "transfer/remote_assist_frames.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <vector>

int SendFrame(SOCKET socket, const void* data, int length, BYTE type, bool urgent)
{
    if (socket == INVALID_SOCKET) return -1;
    if (type == 0) {
        if (length <= 0) return 0;
        return static_cast<int>(send(socket, data, length, MSG_NOSIGNAL));
    }
    std::vector<BYTE> frame(static_cast<std::size_t>(length > 0 ? length : 0) + 3, 0);
    frame[0] = type;
    if (length > 0) std::memcpy(frame.data() + 1, data, length);
    // The buffer starts zeroed, so the filler needs no writing. TCP marks the last byte as the
    // urgent one: an urgent acknowledgement without payload is the bytes 3, 0, where the 0 goes
    // out of band and the type stays in the normal stream.
    const int total = 1 + (length > 0 ? length : 0) + (urgent ? 1 : 0);
    return static_cast<int>(send(socket, frame.data(), total, MSG_NOSIGNAL | (urgent ? MSG_OOB : 0)));
}

int RecvFrame(SOCKET socket, void* buffer, int size, BYTE* typeOut, int flags)
{
    if (socket == INVALID_SOCKET) return -1;
    const int received = static_cast<int>(recv(socket, buffer, size, flags));
    if (received > 0 && typeOut != nullptr) *typeOut = static_cast<BYTE*>(buffer)[0];
    return received;
}

std::string AssistGreeting(const std::string& hostName, DWORD serverAddress, DWORD serverPort,
                           const DWORD clientAddresses[2], const DWORD clientPorts[2])
{
    std::string text = "Connect is OK.";
    if (serverAddress != 0 && clientAddresses[0] != 0 && clientAddresses[1] != 0) {
        auto b = [](DWORD address, int i) { return static_cast<int>((address >> (8 * i)) & 0xFF); };
        char line[512];
        std::snprintf(line, sizeof line,
                      "\r\nServer Computer Name:%s,IP:%d.%d.%d.%d,Port:%d.\r\nClient[0]:IP=%d.%d.%d.%d  Port=%d."
                      "\r\nClient[1]:IP=%d.%d.%d.%d  Port=%d.",
                      hostName.c_str(), b(serverAddress, 0), b(serverAddress, 1), b(serverAddress, 2),
                      b(serverAddress, 3), static_cast<int>(serverPort), b(clientAddresses[0], 0),
                      b(clientAddresses[0], 1), b(clientAddresses[0], 2), b(clientAddresses[0], 3),
                      static_cast<int>(clientPorts[0]), b(clientAddresses[1], 0), b(clientAddresses[1], 1),
                      b(clientAddresses[1], 2), b(clientAddresses[1], 3), static_cast<int>(clientPorts[1]));
        text += line;
    }
    // The NUL counts in size(), so a caller that sends size() bytes sends it too.
    text.push_back('\0');
    return text;
}
