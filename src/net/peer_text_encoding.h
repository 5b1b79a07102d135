#pragma once
// Plain IPMSG clients that write their texts in UTF-8. The program keeps GBK inside and on the wire, so
// the texts of a peer that declares UTF-8 are turned into GBK as they arrive. A peer declares it per
// packet (kOptionUtf8), on presence (kOptionCapableUtf8), or, as some Linux clients do, with "utf-8"
// in the field after its icon name behind the group name of its entry; the presence declaration is
// remembered per host until the host announces itself without it.
#include "net/packet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

class PeerTextEncodings {
public:
    // Notes what a presence packet declares and, when its sender writes UTF-8, rewrites the packet's
    // user name, host name, body and text extension as GBK. Texts that are not well-formed UTF-8 stay
    // as they came. Packets of the program's own peers (extended header) are left alone.
    void ToGbk(const RecvBuffer& buffer, MsgPacket* packet);
    bool WritesUtf8(const HostId& host) const;
    // Whether the packet's sender writes UTF-8: the packet says so, or its host declared it. What the
    // packet leads to later (the names of an offered folder's stream) is read the same way.
    bool ReadsUtf8(const MsgPacket& packet) const;
    // A text of the packet's datagram that its record does not hold, read as ToGbk reads the record's.
    std::string TextAsGbk(std::string_view text, const MsgPacket& packet) const;

private:
    void NoteDeclaration(const RecvBuffer& buffer, const MsgPacket& packet);
    std::unordered_set<std::uint64_t> m_utf8Hosts;  // address << 16 | port, both as received
};

// Rewrites the packet's texts from UTF-8 to GBK (each text that is well-formed UTF-8).
void DecodeUtf8PacketTexts(MsgPacket* packet);
