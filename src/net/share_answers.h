#pragma once
// The browsing side of shares: what a sharing host answers to the user's requests. A share listing
// (0x91) fills the peer's share window, or asks for the share password and sends it; a folder listing
// (0x99) goes to the peer's open share window; an answer to the public probe (0x95) to the public shares
// window. The windows themselves are reached through the engine's port.

class CMsgEngine;
struct MsgPacket;

// The answers a sharing host gives instead of its listing.
inline constexpr const char* kShareNeedsPassword = "Error:Need Password!";
inline constexpr const char* kSharePasswordWrong = "Error:Password not correct!";

// Commands 0x91, 0x95 and 0x99.
void OnShareAnswer(CMsgEngine& engine, const MsgPacket& packet);
