#pragma once
// The texts a parsed packet carries, read without trusting the datagram: a text that has no NUL
// inside the record reads as empty.
struct MsgPacket;

// The body as a text (up to its first NUL).
const char* PacketBodyText(const MsgPacket& packet);
// The text extension, which lies at the body length's offset; "" when there is none.
const char* PacketExtensionText(const MsgPacket& packet);
