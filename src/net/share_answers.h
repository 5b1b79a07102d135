#pragma once
// The browsing side of shares: what a sharing host answers to the user's requests. A share listing
// (0x91) fills the peer's share window, or, when the user asked for it, asks for the share password
// (without waiting for the user) and sends it; a folder listing (0x99) goes to the peer's open share
// window; an answer to the public probe (0x95) to the public shares window. The windows themselves are
// reached through the engine's port.

#include "platform/message_box.h"

#include <cstdint>
#include <map>

class CMsgEngine;
class CMsgManager;
class ChatEndpoint;
struct HostId;
struct MsgPacket;

// The answers a sharing host gives instead of its listing.
inline constexpr const char* kShareNeedsPassword = "Error:Need Password!";
inline constexpr const char* kSharePasswordWrong = "Error:Password not correct!";

// The share-password prompts that are open, one per peer (and so per chat) at most; they are taken back
// when the engine goes.
class SharePasswordPrompts {
public:
    SharePasswordPrompts() = default;
    SharePasswordPrompts(const SharePasswordPrompts&) = delete;
    SharePasswordPrompts& operator=(const SharePasswordPrompts&) = delete;
    ~SharePasswordPrompts();

    bool IsOpenFor(const HostId& peer) const;
    void Opened(const HostId& peer, QuestionId id);
    void Closed(const HostId& peer);

private:
    std::map<std::uint64_t, QuestionId> m_open;
};

// The user asks for the peer's shares from the chat with it: the chat's request becomes the listing
// request (which a password question then needs), the password it kept is forgotten, and 0x90 goes to
// the peer. The chat resends it while that request stays.
void RequestPeerShareList(CMsgManager& manager, ChatEndpoint& chat, const HostId& peer);

// Commands 0x91, 0x95 and 0x99.
void OnShareAnswer(CMsgEngine& engine, const MsgPacket& packet);
