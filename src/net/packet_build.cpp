#include "net/line_ends.h"
#include "net/packet.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Text appended into a buffer of room bytes, cut to fit and NUL-terminated as snprintf does; written
// by hand since formatting the header was most of the time of building a small datagram.
class HeaderText {
public:
    HeaderText(char* text, int room) : m_text(text), m_room(static_cast<std::size_t>(room)) {}

    HeaderText& operator<<(std::string_view part)
    {
        if (m_length < m_room - 1)
            std::memcpy(m_text + m_length, part.data(), std::min(part.size(), m_room - 1 - m_length));
        m_length += part.size();
        return *this;
    }
    HeaderText& operator<<(const char* part) { return *this << std::string_view(part != nullptr ? part : ""); }
    HeaderText& operator<<(long long number)
    {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
    }
    HeaderText& operator<<(int number) { return *this << static_cast<long long>(number); }
    HeaderText& operator<<(long number) { return *this << static_cast<long long>(number); }

    // Ends the text; returns its length.
    int Finish()
    {
        const std::size_t length = std::min(m_length, m_room - 1);
        m_text[length] = '\0';
        return static_cast<int>(length);
    }

private:
    char* m_text;
    std::size_t m_room;
    std::size_t m_length = 0;  // what the whole text takes, written or not
};

}  // namespace

int WritePacketHeader(char* text, int room, const PacketHeader& header)
{
    if (room < 1) return 0;
    // Fields 1 to 10 read as the version field "1..." of a plain IPMSG header. Status and command
    // travel signed.
    HeaderText written(text, room);
    written << kProtocolVersion << kExtendedHeaderMarker << header.extensionLevel << "_" << header.headIcon << "#"
            << static_cast<long>(static_cast<LONG>(header.status)) << "#" << header.macText << "#"
            << header.headPictureLength << "#" << header.personalPictureLength << "#" << header.binaryLength << "#"
            << header.programVersion << ":" << header.packetNumber << ":" << header.userName << ":"
            << header.hostName << ":" << static_cast<long>(static_cast<LONG>(header.command)) << ":";
    return written.Finish();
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
