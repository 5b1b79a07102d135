/*
 * Copies a packet's body and extension texts into strings, bounded by the data array.
 */
#include "net/packet_texts.h"

#include <cstring>

std::string PacketBodyText(const MsgPacket& packet)
{
    return std::string(packet.data, strnlen(packet.data, sizeof packet.data));
}

std::string PacketExtensionText(const MsgPacket& packet)
{
    // At offset 0 the body itself would be read as the extension.
    if (packet.bodyLength <= 0 || packet.bodyLength >= static_cast<LONG>(sizeof packet.data)) return {};
    const char* extension = packet.data + packet.bodyLength;
    return std::string(extension, strnlen(extension, sizeof packet.data - packet.bodyLength));
}
