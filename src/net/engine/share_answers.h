#pragma once
// The browsing side of shares: what a sharing host answers to the user's requests. A share listing
// (0x91) fills the peer's share window, or, when the user asked for it, asks for the share password
// (without waiting for the user) and sends it; a folder listing (0x99) goes to the peer's open share
// window; an answer to the public probe (0x95) to the public shares window. The windows themselves are
// reached through the engine's port.

#include "platform/message_box.h"

#include <cstdint>
#include <functional>
#include <map>

class CBuddyList;
class CMsgManager;
class CSettings;
class EnginePort;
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

// What the answers use of the engine: the settings and the manager (the engine's own pointers, read at
// each use), the host list, the open prompts, and the port as it stands when asked. A password prompt
// keeps a copy until the user answers it.
struct ShareAnswerContext {
    CSettings* const& settings;
    CMsgManager* const& manager;
    CBuddyList& hosts;
    SharePasswordPrompts& prompts;
    std::function<EnginePort&()> port;
};

// Commands 0x91, 0x95 and 0x99.
void OnShareAnswer(const ShareAnswerContext& engine, const MsgPacket& packet);
