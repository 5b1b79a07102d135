#include "common/string_helpers.h"
#include "net/line_ends.h"
#include "net/packet.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

// The datagram is read where it lies: fields are views into the receive buffer, bounded by its count,
// so no part of it is copied or allocated before it lands in the record.
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// What strtol skips before a number.
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The leading decimal number of text as strtoll reads it: blanks, a sign, digits. overflow is set when
// the digits exceed 64 bits.
struct LeadingDigits {
    bool negative = false;
    bool overflow = false;
    unsigned long long magnitude = 0;
};

LeadingDigits ReadLeadingDigits(std::string_view text)
{
    LeadingDigits digits;
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) digits.negative = text[at++] == '-';
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        const unsigned digit = static_cast<unsigned>(text[at] - '0');
        if (digits.magnitude > (ULLONG_MAX - digit) / 10) digits.overflow = true;
        if (!digits.overflow) digits.magnitude = digits.magnitude * 10 + digit;
    }
    return digits;
}

// The leading decimal number of a field as atoi reads it, held to the int range.
int LeadingNumber(std::string_view text)
{
    const LeadingDigits digits = ReadLeadingDigits(text);
    if (digits.negative)
        return digits.overflow || digits.magnitude > -static_cast<unsigned long long>(INT_MIN)
                   ? INT_MIN
                   : static_cast<int>(-static_cast<long long>(digits.magnitude));
    return digits.overflow || digits.magnitude > INT_MAX ? INT_MAX : static_cast<int>(digits.magnitude);
}

// Unsigned decimal as the 32-bit word it travels as (strtoul's rules): "-1" gives 0xFFFFFFFF.
DWORD LeadingWord(std::string_view text)
{
    const LeadingDigits digits = ReadLeadingDigits(text);
    if (digits.overflow) return 0xFFFFFFFF;
    return static_cast<DWORD>(digits.negative ? 0 - digits.magnitude : digits.magnitude);
}

// CopyStringN from a field that does not end in a NUL of its own.
void CopyField(char* destination, std::string_view field, int size)
{
    // CopyStringN looks at most one byte past what it may keep.
    char text[64];
    const std::size_t length = std::min({field.size(), static_cast<std::size_t>(size) + 1, sizeof text - 1});
    // A field the header lacks is an empty view without any bytes behind it.
    if (length > 0) std::memcpy(text, field.data(), length);
    text[length] = '\0';
    CopyStringN(destination, text, size);
}

// Splits the header on ':' as strtok does (runs of colons count as one, a NUL or the datagram's end
// ends the header); what follows the last field read is the body.
class HeaderFields {
public:
    explicit HeaderFields(std::string_view datagram) : m_datagram(datagram) {}

    // The next field, or false when the header ends before one.
    bool Next(std::string_view* field)
    {
        while (m_at < m_datagram.size() && m_datagram[m_at] == ':')
            ++m_at;
        if (m_at == m_datagram.size() || m_datagram[m_at] == '\0') return false;
        const std::size_t start = m_at;
        while (m_at < m_datagram.size() && m_datagram[m_at] != '\0' && m_datagram[m_at] != ':')
            ++m_at;
        *field = m_datagram.substr(start, m_at - start);
        if (m_at < m_datagram.size() && m_datagram[m_at] == ':') ++m_at;
        return true;
    }

    // Where the body starts: behind the colon that ended the last field.
    int Position() const { return static_cast<int>(m_at); }

private:
    std::string_view m_datagram;
    std::size_t m_at = 0;
};

// Copies text into out without any occurrence of part, scanning left to right; returns the length.
std::size_t CopyWithout(std::string_view text, std::string_view part, char* out)
{
    std::size_t length = 0;
    for (std::size_t at; (at = text.find(part)) != std::string_view::npos; text.remove_prefix(at + part.size())) {
        std::memcpy(out + length, text.data(), at);
        length += at;
    }
    std::memcpy(out + length, text.data(), text.size());
    return length + text.size();
}

// The first fields of a '#'-separated text; "" for the ones it lacks.
template <std::size_t N>
void SplitHashFields(std::string_view text, std::string_view (&fields)[N])
{
    std::size_t index = 0;
    for (std::size_t hash; index + 1 < N && (hash = text.find('#')) != std::string_view::npos; ++index) {
        fields[index] = text.substr(0, hash);
        text.remove_prefix(hash + 1);
    }
    fields[index] = text.substr(0, text.find('#'));
}

// The extended version field: "<level>_<icon>#<status>#<mac>#<head>#<personal>#<binary>#<version>",
// read from its marker on with every marker and, behind the level, every '_' left out.
// Returns the binary body length it announces.
int ParseExtendedVersion(std::string_view versionField, MsgPacket* packet)
{
    char extendedText[kMaxPacketSize];
    const std::string_view marked = versionField.substr(versionField.find(kExtendedHeaderMarker));
    const std::string_view extended(extendedText, CopyWithout(marked, kExtendedHeaderMarker, extendedText));
    const std::size_t levelEnd = extended.find('_');
    packet->extensionLevel = LeadingNumber(extended);
    if (levelEnd == std::string_view::npos) return 0;

    char fieldsText[kMaxPacketSize];
    std::string_view fields[7];
    SplitHashFields(std::string_view(fieldsText, CopyWithout(extended.substr(levelEnd + 1), "_", fieldsText)),
                    fields);
    packet->headIcon = LeadingNumber(fields[0]);
    packet->status = LeadingWord(fields[1]);
    CopyField(packet->macText, fields[2], 13);
    packet->headPictureLength = LeadingNumber(fields[3]);
    packet->personalPictureLength = LeadingNumber(fields[4]);
    const int binaryLength = LeadingNumber(fields[5]);
    const std::string_view version = TrimWhiteSpace(fields[6]);
    CopyField(packet->version, version.empty() ? std::string_view(kPlainProgramVersion) : version, 5);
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
    if (buffer.count < 0 || buffer.count > kMaxDatagram) return FALSE;
    const int count = std::min(buffer.count, kMaxReceivedPacket);
    packet->address = buffer.from.sin_addr.s_addr;
    packet->port = buffer.from.sin_port;

    const std::string_view datagram(buffer.data, static_cast<std::size_t>(count));
    HeaderFields header(datagram);
    std::string_view versionField;
    if (!header.Next(&versionField) || LeadingNumber(versionField) != kProtocolVersion) return FALSE;
    packet->protocolVersion = kProtocolVersion;
    int binaryLength = 0;
    if (versionField.find(kExtendedHeaderMarker) != std::string_view::npos)
        binaryLength = ParseExtendedVersion(versionField, packet);

    std::string_view fields[4];
    for (std::string_view& field : fields) {
        if (!header.Next(&field)) return FALSE;
    }
    packet->packetNumber = LeadingNumber(fields[0]);
    CopyField(packet->userName, fields[1], sizeof packet->userName);
    CopyField(packet->hostName, fields[2], sizeof packet->hostName);
    packet->command = LeadingWord(fields[3]);

    const int bodyStart = header.Position();
    const std::string_view rest = datagram.substr(static_cast<std::size_t>(bodyStart));
    long long extensionStart;
    if (binaryLength == 0) {
        const std::string_view text = rest.substr(0, rest.find('\0'));
        packet->bodyLength = ExpandLineFeeds(text, packet->data, kMaxPacketSize);
        extensionStart = static_cast<long long>(bodyStart) + static_cast<long long>(text.size()) + 1;
    } else {
        const int length = std::min({binaryLength, kMaxReceivedPacket, static_cast<int>(rest.size())});
        std::memcpy(packet->data, rest.data(), static_cast<size_t>(length));
        packet->data[length] = '\0';
        packet->bodyLength = length + 1;
        extensionStart = static_cast<long long>(bodyStart) + binaryLength + 1;
    }
    packet->extensionLength = 0;
    if (extensionStart < count)
        AttachExtension(buffer.data, count, static_cast<int>(extensionStart), binaryLength != 0, packet);
    packet->dataExtent = ParsedDataExtent(count);
    return TRUE;
}

std::string_view DatagramBodyText(const RecvBuffer& buffer)
{
    const std::string_view datagram(buffer.data, static_cast<std::size_t>(std::clamp(buffer.count, 0, kMaxDatagram)));
    HeaderFields header(datagram);
    std::string_view field;
    for (int fields = 0; fields < 5; ++fields)
        if (!header.Next(&field)) return {};
    const std::string_view body = datagram.substr(static_cast<std::size_t>(header.Position()));
    return body.substr(0, body.find('\0'));
}

void ClearParsedRecord(MsgPacket* packet)
{
    char* const record = reinterpret_cast<char*>(packet);
    const std::size_t extent = std::clamp<std::size_t>(static_cast<std::size_t>(packet->dataExtent), 0, kMaxPacketSize);
    const std::size_t dataStart = static_cast<std::size_t>(packet->data - record);
    const std::size_t dataEnd = dataStart + sizeof packet->data;
    std::memset(record, 0, dataStart);
    std::memset(packet->data, 0, extent);
    std::memset(record + dataEnd, 0, sizeof(MsgPacket) - dataEnd);
}
