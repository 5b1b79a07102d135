#pragma once
// What the engine's companions in this folder are given of the engine instead of the whole of it. The
// application shell fills them from the engine that it makes them for (the ...Of functions, which tests
// that run a companion over an engine use too). The manager and the settings are the engine's own
// pointers, read at each use: the engine frees them when its window goes; and the port is asked for as
// it stands, since the shell changes it while the companions live.
#include "net/local_identity.h"
#include "net/source_ledger.h"

#include <functional>

class CBuddyList;
class MsgEngine;
class CMsgManager;
class CSettings;
class EnginePort;
class MessageWindow;
class RemoteSessions;

// The engine's port as it stands when a companion asks.
using EnginePortLink = std::function<EnginePort&()>;
EnginePortLink PortLinkOf(MsgEngine& engine);

// The file server: the listener's connections, the serving limits, the senders' chat windows and the
// class each connecting host is charged in. Its shares remember in the settings the folder a file was
// last attached from, so it borrows them writable.
struct FileServerContext {
    CSettings* const& settings;
    CMsgManager* const& manager;
    const MessageWindow& engineWindow;  // the sockets and the serving threads report to it
    EnginePortLink port;
    std::function<SourceClass(const HostId&)> classOf;
};

// The remote assistance's server: where it reports, and whether its session is still granted.
struct AssistServiceContext {
    const MessageWindow& engineWindow;
    const RemoteSessions& remote;
};

// Voice calls: the request sent and resent, the peer's name and chat window, the negotiation's state,
// and this program's address (a call to itself).
struct VoiceCallsContext {
    const CSettings* const& settings;
    CMsgManager* const& manager;
    const CBuddyList& hosts;
    RemoteSessions& remote;
    EnginePortLink port;
    std::function<LocalIdentity()> local;
};

FileServerContext FileServerContextOf(MsgEngine& engine);
AssistServiceContext AssistServiceContextOf(MsgEngine& engine);
VoiceCallsContext VoiceCallsContextOf(MsgEngine& engine);
