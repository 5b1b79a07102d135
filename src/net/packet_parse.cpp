#include "common/string_helpers.h"
#include "net/line_ends.h"
#include "net/packet.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The leading decimal number of a field as atoi reads it, held to the int range.
int LeadingNumber(const char* text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Unsigned decimal as the 32-bit word it travels as: "-1" gives 0xFFFFFFFF.
DWORD LeadingWord(const char* text)
{
    return static_cast<DWORD>(std::strtoul(text, nullptr, 10));
}

// Removes every occurrence of part from text.
std::string RemoveAll(std::string text, const std::string& part)
{
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
    return text;
}

// The extended version field: "<level>_<icon>#<status>#<mac>#<head>#<personal>#<binary>#<version>".
// Returns the binary body length it announces.
int ParseExtendedVersion(const char* versionField, MsgPacket* packet)
{
    const std::string extended =
        RemoveAll(std::strstr(versionField, kExtendedHeaderMarker), kExtendedHeaderMarker);
    const std::size_t levelEnd = extended.find('_');
    packet->extensionLevel = LeadingNumber(extended.c_str());
    if (levelEnd == std::string::npos) return 0;

    const std::string fields = RemoveAll(extended.substr(levelEnd + 1), "_");
    const auto field = [&fields](int index) { return GetDelimitedText(fields, "#", index, index + 1); };
    packet->headIcon = LeadingNumber(field(0).c_str());
    packet->status = LeadingWord(field(1).c_str());
    CopyStringN(packet->macText, field(2).c_str(), 13);
    packet->headPictureLength = LeadingNumber(field(3).c_str());
    packet->personalPictureLength = LeadingNumber(field(4).c_str());
    const int binaryLength = LeadingNumber(field(5).c_str());
    const std::string version(TrimWhiteSpace(field(6)));
    CopyStringN(packet->version, version.empty() ? kPlainProgramVersion : version.c_str(), 5);
    return std::max(binaryLength, 0);
}

// Copies the extension that starts at offset start of the datagram behind the body, so that it lies
// at data + bodyLength.
void AttachExtension(const char* datagram, int count, int start, bool binaryBody, MsgPacket* packet)
{
    const int available = count - start;
    if (packet->extensionLevel != 0 && (packet->command & IPMSG_FILEATTACHOPT) != 0) {
        if (packet->bodyLength + 1 + available >= kMaxReceivedPacket) return;
        packet->bodyLength += 1;
        std::memcpy(packet->data + packet->bodyLength, datagram + start, static_cast<size_t>(available));
        packet->extensionLength = available;
        return;
    }
    // A text extension with its NUL; the datagram's own end stands in for a missing NUL.
    const int length = static_cast<int>(strnlen(datagram + start, static_cast<size_t>(available)));
    const int withNul = length + 1;
    if (withNul >= kMaxReceivedPacket) return;
    const int position = packet->bodyLength + 1;
    if (position + withNul >= kMaxPacketSize) {
        packet->bodyLength = kMaxPacketSize - withNul;
        packet->data[packet->bodyLength - 1] = '\0';
    } else if (!binaryBody) {
        packet->bodyLength = position;
    }
    std::memcpy(packet->data + packet->bodyLength, datagram + start, static_cast<size_t>(length));
    packet->data[packet->bodyLength + length] = '\0';
}

}  // namespace

BOOL ParseDatagram(const RecvBuffer& buffer, MsgPacket* packet)
{
    const int count = buffer.count;
    if (count < 0 || count > kMaxReceivedPacket) return FALSE;
    packet->address = buffer.from.sin_addr.s_addr;
    packet->port = buffer.from.sin_port;

    // The header is split on a copy, as splitting writes NULs; the copy ends at the datagram's end.
    auto header = std::make_unique<char[]>(static_cast<size_t>(count) + 1);
    std::memcpy(header.get(), buffer.data, static_cast<size_t>(count));
    header[count] = '\0';

    char* context = nullptr;
    const char* versionField = TokenizeString(header.get(), ':', &context);
    if (versionField == nullptr || LeadingNumber(versionField) != kProtocolVersion) return FALSE;
    packet->protocolVersion = kProtocolVersion;
    int binaryLength = 0;
    if (std::strstr(versionField, kExtendedHeaderMarker) != nullptr)
        binaryLength = ParseExtendedVersion(versionField, packet);

    const char* fields[4];
    for (const char*& field : fields) {
        field = TokenizeString(nullptr, ':', &context);
        if (field == nullptr) return FALSE;
    }
    packet->packetNumber = LeadingNumber(fields[0]);
    CopyStringN(packet->userName, fields[1], sizeof packet->userName);
    CopyStringN(packet->hostName, fields[2], sizeof packet->hostName);
    packet->command = LeadingWord(fields[3]);

    const int bodyStart = static_cast<int>(context - header.get());
    const int available = count - bodyStart;
    long long extensionStart;
    if (binaryLength == 0) {
        const int textLength =
            static_cast<int>(strnlen(header.get() + bodyStart, static_cast<size_t>(available)));
        packet->bodyLength = ExpandLineFeeds(header.get() + bodyStart, packet->data, kMaxPacketSize);
        extensionStart = static_cast<long long>(bodyStart) + textLength + 1;
    } else {
        const int length = std::min({binaryLength, kMaxReceivedPacket, available});
        std::memcpy(packet->data, buffer.data + bodyStart, static_cast<size_t>(length));
        packet->data[length] = '\0';
        packet->bodyLength = length + 1;
        extensionStart = static_cast<long long>(bodyStart) + binaryLength + 1;
    }
    packet->extensionLength = 0;
    if (extensionStart < count)
        AttachExtension(buffer.data, count, static_cast<int>(extensionStart), binaryLength != 0, packet);
    return TRUE;
}
