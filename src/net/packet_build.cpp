#include "net/line_ends.h"
#include "net/packet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int WritePacketHeader(char* text, int room, const PacketHeader& header)
{
    if (room < 1) return 0;
    // Fields 1 to 10 read as the version field "1..." of a plain IPMSG header.
    const int length = std::snprintf(
        text, static_cast<size_t>(room), "%d%s%d_%d#%ld#%s#%d#%d#%d#%s:%ld:%s:%s:%ld:", kProtocolVersion,
        kExtendedHeaderMarker, header.extensionLevel, header.headIcon,
        static_cast<long>(static_cast<LONG>(header.status)), header.macText, header.headPictureLength,
        header.personalPictureLength, header.binaryLength, header.programVersion, header.packetNumber,
        header.userName, header.hostName, static_cast<long>(static_cast<LONG>(header.command)));
    return std::clamp(length, 0, room - 1);
}

int BuildDatagram(char* buffer, const PacketHeader& header, const void* body, const char* extension,
                  int extensionLength)
{
    int extensionSize = 0;
    if ((header.command & IPMSG_FILEATTACHOPT) != 0 && extensionLength != 0) {
        extensionSize = extension != nullptr ? std::max(extensionLength, 0) : 0;
    } else if (extension != nullptr) {
        extensionSize = static_cast<int>(strnlen(extension, kMaxPacketSize)) + 1;
    }
    PacketHeader written = header;
    written.binaryLength = body != nullptr ? std::max(header.binaryLength, 0) : 0;
    const int headerLength = WritePacketHeader(buffer, kMaxPacketSize, written);
    if (headerLength + extensionSize + 1 >= kMaxPacketSize) extensionSize = 0;

    // The body and its terminating 0 end before the extension's room.
    const int bodyRoom = kMaxPacketSize - extensionSize - headerLength;
    int position = headerLength;
    if (body != nullptr && written.binaryLength == 0) {
        position += StripCarriageReturns(static_cast<const char*>(body), buffer + position, bodyRoom);
    } else if (body != nullptr) {
        const int length = std::min(written.binaryLength, bodyRoom - 1);
        std::memcpy(buffer + position, body, static_cast<size_t>(length));
        position += length;
    }
    buffer[position++] = '\0';
    if (extensionSize > 0) std::memcpy(buffer + position, extension, static_cast<size_t>(extensionSize));
    return position + extensionSize;
}
