#pragma once
// The datagram layout of the protocol: the text header the program writes, the record a received
// datagram is parsed into and the raw receive buffer. A datagram is the header (ending in ':'), the
// body (text, or binary when the header gives its length), one byte 0, then the optional extension.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <netinet/in.h>
#include <string_view>

constexpr int kMaxPacketSize = 16384;            // what the program builds at most
constexpr int kMaxReceivedPacket = 16383;        // what a record holds of a datagram
// What is read of a datagram: as much as IPv4 carries. Only a request that names many items is read past
// what a record holds (see ReadsWholeBody); every other longer datagram is dropped.
constexpr int kMaxDatagram = 65507;
constexpr DWORD IPMSG_FILEATTACHOPT = 0x200000;  // the extension is raw bytes of a given length

constexpr int kProtocolVersion = 1;
constexpr const char* kExtendedHeaderMarker = "_qzh";
constexpr int kOwnExtensionLevel = 4;
constexpr const char* kOwnProgramVersion = "2.5a";
constexpr const char* kPlainProgramVersion = "2.4";  // what an extended header without one announces

// The values of the header the program writes, in the order they appear.
struct PacketHeader {
    int extensionLevel = kOwnExtensionLevel;
    int headIcon = 0;
    DWORD status = 0;  // printed signed: 0xFFFFFFFF travels as "-1"
    const char* macText = "";
    int headPictureLength = 0;
    int personalPictureLength = 0;
    int binaryLength = 0;  // 0 for a text body
    const char* programVersion = kOwnProgramVersion;
    long packetNumber = 0;
    const char* userName = "";
    const char* hostName = "";
    DWORD command = 0;
};

// Writes the header text into text (room bytes, NUL-terminated, cut to fit); returns its length.
int WritePacketHeader(char* text, int room, const PacketHeader& header);

// A parsed datagram. The fields up to bodyLength form the header part that chat windows and send
// jobs copy; the extension, when present, lies in data at offset bodyLength.
struct MsgPacket : HostId {
    LONG protocolVersion = 0;
    LONG extensionLevel = 0;  // 0 for a plain IPMSG header
    LONG headIcon = 0;
    DWORD status = 0;
    char macText[16] = {};  // at most 12 characters
    LONG headPictureLength = 0;
    LONG personalPictureLength = 0;
    char version[12] = {};  // at most 4 characters
    LONG packetNumber = 0;
    DWORD command = 0;
    LONG bodyLength = 0;
    char data[kMaxPacketSize] = {};
    LONG extensionLength = 0;  // length of a raw extension; 0 for a text extension or none
    LONG dataExtent = 0;       // parsing wrote into data only below this offset
};

// Which datagram a packet is: a repetition carries the same packet number, sender address and port.
struct PacketIdentity {
    LONG packetNumber = 0;
    DWORD address = 0;
    DWORD port = 0;

    static PacketIdentity Of(const MsgPacket& packet) { return {packet.packetNumber, packet.address, packet.port}; }
    bool Matches(const MsgPacket& packet) const
    {
        return packetNumber == packet.packetNumber && address == packet.address && port == packet.port;
    }
};

// How far parsing a datagram of count bytes may write into a record's data: a text body doubles at
// most (LF to CR LF), with the NULs behind body and extension.
constexpr int ParsedDataExtent(int count)
{
    return count < (kMaxPacketSize - 2) / 2 ? 2 * count + 2 : kMaxPacketSize;
}

// Returns a record that ParseDatagram filled (from a cleared one) to the cleared state, touching only
// the bytes that parsing may have written.
void ClearParsedRecord(MsgPacket* packet);

// One datagram as received; data is NUL-terminated after the count bytes.
struct RecvBuffer {
    sockaddr_in from = {};
    int fromLength = sizeof(sockaddr_in);
    int count = 0;
    char data[kMaxDatagram + 1] = {};
};

// Writes one datagram of at most kMaxPacketSize bytes into buffer: the header, the body (a text when
// header.binaryLength is 0, else that many bytes; null for none), its terminating 0 and the extension.
// The extension is extensionLength raw bytes when the command carries IPMSG_FILEATTACHOPT and the
// length is not 0, else a NUL-terminated text. Returns the datagram's length.
int BuildDatagram(char* buffer, const PacketHeader& header, const void* body, const char* extension,
                  int extensionLength);

// Parses one received datagram into a cleared record and sets its dataExtent; FALSE when it is not a packet (a version other
// than 1, a missing header field, or a count outside 0..kMaxDatagram). The record is parsed from the
// datagram's first kMaxReceivedPacket bytes at most. Never reads past count.
BOOL ParseDatagram(const RecvBuffer& buffer, MsgPacket* packet);

// The text body as it lies in the datagram, up to its NUL or its end: the whole of it, also past what
// a record holds. Empty when the header is incomplete.
std::string_view DatagramBodyText(const RecvBuffer& buffer);
