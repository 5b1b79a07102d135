/*
 * Turns the UTF-8 texts of plain IPMSG packets into GBK inside the parsed record. ToGbk first lets
 * a presence packet update the set of hosts that declared UTF-8, then decodes if the packet's own
 * flag or that set says so; in this order an entry that declares UTF-8 is itself decoded. The raw
 * datagram is needed beside the record, because a text extension is kept only up to its first NUL
 * and the encoding field lies behind that.
 */
#include "net/peer_text_encoding.h"

#include "common/string_helpers.h"
#include "net/message_commands.h"
#include "net/packet_texts.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool IsPresence(DWORD command)
{
    const DWORD number = command & kCommandMask;
    return number == kCommandBrEntry || number == kCommandAnsEntry || number == kCommandBrAbsence;
}

// The NUL-separated text fields behind the header: nickname, group, icon name, encoding, ...
bool DeclaresUtf8Field(const RecvBuffer& buffer)
{
    const std::string_view datagram(buffer.data, static_cast<std::size_t>(std::max(buffer.count, 0)));
    std::size_t at = 0;
    for (int colons = 0; colons < 5; ++colons) {
        at = datagram.find(':', at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    // Three NULs precede the encoding: in "nick", "group", "icon", "utf-8" the loop ends at the
    // "u".
    for (int field = 0; field < 3; ++field) {
        at = datagram.find('\0', at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    // When the third NUL is the last byte, at equals the size and substr gives an empty view.
    std::string_view encoding = datagram.substr(at);
    encoding = encoding.substr(0, encoding.find('\0'));
    return encoding.size() == 5 && strncasecmp(encoding.data(), "utf-8", 5) == 0;
}

std::string ToGbkWhenUtf8(std::string_view text)
{
    return IsUtf8Text(text) ? Utf8ToGbk(text) : std::string(text);
}

void DecodeField(char* field, std::size_t size)
{
    const std::string text = ToGbkWhenUtf8(std::string_view(field, strnlen(field, size)));
    CopyStringN(field, text.c_str(), static_cast<int>(size));
}

}  // namespace

void DecodeUtf8PacketTexts(MsgPacket* packet)
{
    DecodeField(packet->userName, sizeof packet->userName);
    DecodeField(packet->hostName, sizeof packet->hostName);
    const std::string body = PacketBodyText(*packet);
    // With an extension the body length counts the body's NUL too: "abc" then has length 4 against
    // a text size of 3.
    const bool hasExtension = packet->bodyLength > static_cast<LONG>(body.size());
    const std::string extension = hasExtension ? PacketExtensionText(*packet) : std::string();
    // GBK never takes more bytes than the UTF-8 it came from, so both texts fit where they were.
    const std::string newBody = ToGbkWhenUtf8(body);
    const std::string newExtension = ToGbkWhenUtf8(extension);
    const std::size_t oldEnd = hasExtension ? packet->bodyLength + extension.size() : body.size();
    // Both texts are copied out by now. The zeros also supply the NULs behind the new texts, which
    // the copies below do not write, and leave no tail of a longer old text.
    std::memset(packet->data, 0, std::min(oldEnd + 1, sizeof packet->data));
    std::memcpy(packet->data, newBody.data(), newBody.size());
    packet->bodyLength = static_cast<LONG>(newBody.size());
    if (hasExtension) {
        packet->bodyLength += 1;
        std::memcpy(packet->data + packet->bodyLength, newExtension.data(), newExtension.size());
    }
}

void PeerTextEncodings::NoteDeclaration(const RecvBuffer& buffer, const MsgPacket& packet)
{
    // Other commands must not reach the erase below: a chat message without the flag would undo
    // what its host declared on presence.
    if (!IsPresence(packet.command)) return;
    if ((packet.command & (kOptionUtf8 | kOptionCapableUtf8)) != 0 || DeclaresUtf8Field(buffer))
        m_utf8Hosts.insert(HostKey(packet));
    else if (!m_utf8Hosts.empty())
        m_utf8Hosts.erase(HostKey(packet));
}

bool PeerTextEncodings::WritesUtf8(const HostId& host) const
{
    return !m_utf8Hosts.empty() && m_utf8Hosts.count(HostKey(host)) != 0;
}

bool PeerTextEncodings::ReadsUtf8(const MsgPacket& packet) const
{
    return packet.extensionLevel == 0 && ((packet.command & kOptionUtf8) != 0 || WritesUtf8(packet));
}

std::string PeerTextEncodings::TextAsGbk(std::string_view text, const MsgPacket& packet) const
{
    return packet.extensionLevel == 0 && ReadsUtf8(packet) ? ToGbkWhenUtf8(text) : std::string(text);
}

void PeerTextEncodings::ToGbk(const RecvBuffer& buffer, MsgPacket* packet)
{
    if (packet->extensionLevel != 0) return;
    NoteDeclaration(buffer, *packet);
    if (ReadsUtf8(*packet)) DecodeUtf8PacketTexts(packet);
}
