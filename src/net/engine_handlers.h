#pragma once
// The engine's hand-overs to the subsystems above it: each subsystem implements its handler in its own
// folder, and the shell registers them with the engine as it connects it (CMsgEngine::m_handlers,
// app/engine_companions.h). A subsystem not registered leaves its commands unanswered, which is what
// the quiet defaults do.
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
    // Registers the offer of a message to several recipients: the paths under its packet number, for
    // those recipients. Returns the message's attached-file list, at most room bytes, and in *unlisted
    // the number of files that did not fit it. Empty when nothing is offered.
    virtual std::string RegisterOffer(DWORD /*packetNo*/, const std::vector<std::string>& /*paths*/,
                                      const std::vector<BuddyRecord*>& /*recipients*/, int /*room*/,
                                      int* /*unlisted*/)
    {
        return {};
    }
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

// Pictures.
class MediaHandler {
public:
    virtual ~MediaHandler() = default;
    virtual void OnRecvPictureData(const MsgPacket*) {}
    virtual void OnRecvPictureAck(const MsgPacket*) {}
};

// The notice when this computer has no sound device, with what the user can check.
inline constexpr char kNoSoundDeviceNotice[] = "无语音设备!请检查耳机或音箱、麦克风是否接好，声卡是否已在系统的声音设置中启用。";

// The voice call: placed and hung up by the user, started and stopped by the negotiations.
class VoiceHandler {
public:
    virtual ~VoiceHandler() = default;
    // Asks the buddy to talk; "" when the request went out, else the notice line that says why not.
    virtual std::string CallBuddy(BuddyRecord* /*buddy*/) { return kNoSoundDeviceNotice; }
    // Ends the call asked for or running, telling the peer.
    virtual void HangUp() {}
    // The voice call toward a dotted address; FALSE when one runs already.
    virtual BOOL StartVoiceChat(const std::string& /*address*/) { return FALSE; }
    virtual void StopVoiceChat() {}
};

// The server of an accepted remote assistance.
class AssistServerHandler {
public:
    virtual ~AssistServerHandler() = default;
    // Serves the local desktop to the viewer at that address (network order), which alone may connect,
    // reporting to the engine's window; FALSE when a session runs already or nothing can listen.
    virtual BOOL StartAssistServer(DWORD /*viewerAddress*/) { return FALSE; }
    // Ends the running server and its link at once (its late reports name a session that is over).
    virtual void StopAssistServer() {}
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
    VoiceHandler* voice = nullptr;
    PluginHandler* plugins = nullptr;
    AssistServerHandler* assistance = nullptr;
};
