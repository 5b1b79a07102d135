#pragma once
// The engine's hand-overs to the subsystems above it: each registers its handler with the engine from
// its own folder (CMsgEngine::m_handlers). A subsystem not registered leaves its commands unanswered,
// which is what the quiet defaults do.
#include "platform/sockets.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

struct BuddyRecord;
struct MsgPacket;

// File transfers and shares.
class TransferHandler {
public:
    virtual ~TransferHandler() = default;
    // WM_TRANSFER_PROGRESS from a file-serving thread, and the TCP listener's events. Without a
    // transfer subsystem each connection is accepted and closed at once.
    virtual void OnTransferProgress(WPARAM) {}
    virtual void OnTcpEvent(WPARAM socket, LPARAM event);
    virtual void OnReleaseFiles(const MsgPacket*) {}
    // A host left the network: its offers end.
    virtual void OnHostExit(const MsgPacket*) {}
    // Offers the shared files a peer asked for, in a message of the program's own; FALSE when nothing
    // could be offered.
    virtual BOOL OfferSharedFiles(BuddyRecord*, const std::vector<std::string>& /*paths*/) { return FALSE; }
};

// Group rooms.
class GroupHandler {
public:
    virtual ~GroupHandler() = default;
    virtual void OnGroupMessage(const MsgPacket*) {}
    virtual void OnGroupInvite(const MsgPacket*) {}
    virtual void OnGroupMemberJoined(const MsgPacket*) {}
    virtual void OnGroupMemberRemoved(const MsgPacket*) {}
    virtual void OnGroupMemberLeft(const MsgPacket*) {}
    virtual void OnGroupInfo(const MsgPacket*) {}
    virtual void OnGroupListSync(const MsgPacket*, BOOL /*query*/) {}
};

// Pictures, and the sessions that the remote negotiations start: the voice call and the server of an
// accepted assistance.
class MediaHandler {
public:
    virtual ~MediaHandler() = default;
    virtual void OnRecvPictureData(const MsgPacket*) {}
    virtual void OnRecvPictureAck(const MsgPacket*) {}
    // The voice call toward a dotted address; FALSE when one runs already.
    virtual BOOL StartVoiceChat(const std::string& /*address*/) { return FALSE; }
    virtual void StopVoiceChat() {}
    // Serves the local desktop to the agreed viewer, telling the chat window about the session.
    virtual void StartAssistServer(HWND /*chatWindow*/) {}
};

// Plug-ins: the connections of the plug-in data channel, which the network manager accepts.
class PluginHandler {
public:
    virtual ~PluginHandler() = default;
    // Takes the accepted connection, which it then owns.
    virtual void ServeDataConnection(SOCKET socket) { CloseSocket(socket); }
};

// The registered handlers; a null one stands for a subsystem that is not there.
struct EngineHandlers {
    TransferHandler* transfers = nullptr;
    GroupHandler* groups = nullptr;
    MediaHandler* media = nullptr;
    PluginHandler* plugins = nullptr;
};
