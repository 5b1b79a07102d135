#pragma once
// The texts a received packet carries, read without running past its data.
#include "net/packet.h"

#include <string>

// The body up to its first NUL.
std::string PacketBodyText(const MsgPacket& packet);
// The text extension at the body length (the group name of a presence packet); empty when none.
std::string PacketExtensionText(const MsgPacket& packet);
