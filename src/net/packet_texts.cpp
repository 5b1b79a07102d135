#include "net/packet_texts.h"

#include "net/packet.h"

#include <cstring>

namespace {

const char* TextAt(const MsgPacket& packet, long offset)
{
    if (offset < 0 || offset >= kMaxPacketSize) return "";
    const char* text = packet.data + offset;
    return std::memchr(text, '\0', kMaxPacketSize - offset) != nullptr ? text : "";
}

}  // namespace

const char* PacketBodyText(const MsgPacket& packet)
{
    return TextAt(packet, 0);
}

const char* PacketExtensionText(const MsgPacket& packet)
{
    if (packet.extensionLength != 0) return "";
    return TextAt(packet, packet.bodyLength);
}
