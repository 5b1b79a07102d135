#pragma once
// The frames of a remote-assistance link (TCP port 2426 on the helped user's machine): a type byte,
// then the payload; integers are 32-bit little-endian. The viewer sends commands on the first
// connection and image requests on the second; the server answers on the same connection.
#include "platform/sockets.h"
#include "platform/win_types.h"

#include <string>

constexpr DWORD kAssistServerPort = 2426;

enum AssistCommand : BYTE {
    kAssistVersion = 1,
    kAssistAck = 3,           // the answer to an input command, and the first byte of a link
    kAssistClose = 5,
    kAssistScreenSize = 9,
    kAssistFrame = 17,        // also the type of the header before an image
    kAssistStore = 18,
    kAssistMouseMove = 33,
    kAssistLeftDown = 34,
    kAssistLeftUp = 35,
    kAssistRightDown = 36,
    kAssistRightUp = 37,
    kAssistLeftDouble = 38,
    kAssistRightDouble = 39,
    kAssistKeyDown = 49,
    kAssistKeyUp = 50,
    kAssistWheel = 51,
    kAssistExit = 223
};

// The link's integers: 32 bits, little-endian.
inline UINT GetU32(const BYTE* at)
{
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<UINT>(at[3]) << 24);
}
inline void PutU32(BYTE* at, UINT value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

// Sends a frame of that type (0: the data alone, never urgent); urgent frames go out of band with a
// filler byte 0 behind the data. -1 for an invalid socket, 0 for a raw send of nothing, else what
// the send returned.
int SendFrame(SOCKET socket, const void* data, int length, BYTE type, bool urgent);
// One receive of at most size bytes; the first byte goes to typeOut when something came and typeOut
// is given. -1 for an invalid socket.
int RecvFrame(SOCKET socket, void* buffer, int size, BYTE* typeOut, int flags);

// The greeting the server sends once both connections are accepted (its NUL included), or
// "Connect is OK." when an address is 0. Addresses are network order, ports host order.
std::string AssistGreeting(const std::string& hostName, DWORD serverAddress, DWORD serverPort,
                           const DWORD clientAddresses[2], const DWORD clientPorts[2]);
