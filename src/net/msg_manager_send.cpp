// Building, sending and receiving datagrams.
#include "common/settings.h"
#include "net/msg_manager.h"
#include "platform/clock.h"
#include "platform/last_error.h"

#include <charconv>
#include <cstring>
#include <memory>

long CMsgManager::BuildPacket(char* buffer, long packetNumber, DWORD command, const void* body,
                              const char* extension, int* totalLength, int extensionLength, int binaryLength)
{
    PacketHeader header;
    // Without settings the icon, status and picture lengths keep the defaults of PacketHeader.
    if (m_settings != nullptr) {
        header.headIcon = m_settings->FaceImage;
        // AllBlackList overrides the user's own status: every packet then carries 0xFFFFFFFF in
        // its place.
        header.status = m_settings->AllBlackList != 0 ? 0xFFFFFFFF : m_settings->StatusValue;
        header.headPictureLength = static_cast<int>(m_settings->UserCustomHeadPic.size());
        header.personalPictureLength = static_cast<int>(m_settings->UserCustomPicture.size());
    }
    header.macText = m_macText;
    header.binaryLength = binaryLength;
    header.packetNumber = packetNumber;
    header.userName = m_userName;
    header.hostName = m_hostName;
    header.command = command;
    const int length = BuildDatagram(buffer, header, body, extension, extensionLength);
    if (totalLength != nullptr) *totalLength = length;
    return packetNumber;
}

BOOL CMsgManager::ParsePacket(const RecvBuffer* buffer, MsgPacket* packet)
{
    return ParseDatagram(*buffer, packet);
}

BOOL CMsgManager::SendToAddr(DWORD address, DWORD port, DWORD command, const void* body,
                             const char* extension, int extensionLength, int binaryLength)
{
    char buffer[kMaxPacketSize];
    int length = 0;
    // The number is used up here, before the send is tried, so a datagram that is refused leaves a
    // gap in the numbering.
    BuildPacket(buffer, static_cast<long>(m_packetCounter++), command, body, extension, &length,
                extensionLength, binaryLength);
    return SendBuiltDatagram(address, port, buffer, length);
}

BOOL CMsgManager::SendTo(const HostId* buddy, DWORD command, const void* body, const char* extension,
                         int extensionLength, int binaryLength)
{
    if (buddy == nullptr) return FALSE;
    return SendToAddr(buddy->address, buddy->port, command, body, extension, extensionLength, binaryLength);
}

// The number travels as decimal text in the body. The two length parameters have no effect: zeros
// are passed on, with no extension.
BOOL CMsgManager::SendNumber(const HostId* buddy, DWORD command, int number, int /*extensionLength*/,
                             int /*binaryLength*/)
{
    // Every receipt comes this way, before anything else is done with its message: no format parsing.
    char text[16];
    *std::to_chars(text, text + sizeof text - 1, number).ptr = '\0';
    // The longest int, -2147483648, takes 11 characters, so the 15 offered to to_chars always
    // suffice and the terminator fits.
    return SendTo(buddy, command, text, nullptr, 0, 0);
}

BOOL CMsgManager::SendToGroupAddr(DWORD command, const void* body, const char* extension, int extensionLength,
                                  int binaryLength)
{
    return SendToAddr(m_groupAddress, m_port, command, body, extension, extensionLength, binaryLength);
}

BOOL CMsgManager::SendRawText(DWORD address, DWORD port, const char* text)
{
    if (text == nullptr) return FALSE;
    // The terminating NUL is sent too: "abc" goes out as 4 bytes.
    return SendBuiltDatagram(address, port, text, static_cast<int>(std::strlen(text)) + 1);
}

BOOL CMsgManager::SendBuiltDatagram(DWORD address, DWORD port, const char* data, int length)
{
    // Checked here and not in SendDatagram, so that an override of that virtual method is silenced
    // after the exit as well.
    if (m_exitSent) return FALSE;
    return SendDatagram(address, port, data, length);
}

BOOL CMsgManager::SendDatagram(DWORD address, DWORD port, const char* data, int length)
{
    HostId to;
    to.address = address;
    to.port = port;
    const int unsent = UnsentBytes(m_udpSocket);
    // The send room is asked only while earlier bytes still wait in the socket; with nothing
    // waiting the datagram goes straight out. A refusal here is not counted as failed.
    if (unsent > 0 && !m_sendRoom.Allows(to, static_cast<std::size_t>(unsent), GetTickCount())) return FALSE;
    if (SendDatagramFrom(m_udpSocket, m_bindAddress, data, length, address, port) >= 0) return TRUE;
    m_sendRoom.CountFailed();
    // Only a network that is down is worth a reset; after any other error the datagram is given
    // up.
    if (WSAGetLastError() != WSAENETDOWN) return FALSE;
    // The network went away under the socket: open everything again and try once more.
    if (!ResetSockets()) return FALSE;
    // The window was registered for the sockets that ResetSockets closed, so the new ones must be
    // registered or no more receive events arrive. Before the first AsyncSelect there is no window
    // to restore.
    if (m_engineWindow != nullptr && !AsyncSelect(m_engineWindow)) return FALSE;
    // This is the last try: a second failure is returned without another reset and without being
    // counted.
    return SendDatagramFrom(m_udpSocket, m_bindAddress, data, length, address, port) >= 0 ? TRUE : FALSE;
}

BOOL CMsgManager::ReceiveDatagram(RecvBuffer* buffer)
{
    buffer->fromLength = sizeof buffer->from;
    const int received = ReceiveDatagramFrom(m_udpSocket, buffer->data, kMaxDatagram, &buffer->from);
    if (received < 0) return FALSE;
    buffer->count = received;
    // The terminator goes just past the received bytes, so data needs room for one byte more than
    // kMaxDatagram.
    buffer->data[received] = '\0';
    return TRUE;
}

BOOL CMsgManager::ReceivePacket(MsgPacket* packet)
{
    RecvBuffer* buffer = m_receiveBuffer.get();
    // An empty datagram gives FALSE just as a failed receive or an unparsable packet does, so
    // FALSE does not prove that the socket is drained.
    if (!ReceiveDatagram(buffer) || buffer->count == 0) return FALSE;
    return ParseReceived(*buffer, packet);
}

BOOL CMsgManager::ParseReceived(const RecvBuffer& buffer, MsgPacket* packet)
{
    if (!ParsePacket(&buffer, packet)) return FALSE;
    // Runs after parsing because it converts the texts already split out in packet; the raw buffer
    // stays as received.
    m_peerEncodings.ToGbk(buffer, packet);
    return TRUE;
}
