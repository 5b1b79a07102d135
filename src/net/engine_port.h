#pragma once
// The one way up from the engine: what it asks of the windows above it. The windows implement it and
// the engine holds one; tests pass a recording one. Every call has a quiet default, which is what the
// engine gets while no window is there (a benchmark, a fuzz target, an engine without windows).
#include "common/chat_font.h"
#include "net/buddy_record.h"
#include "net/buddy_view_port.h"
#include "net/chat_engine_context.h"
#include "net/engine_modes.h"
#include "platform/win_types.h"

#include <functional>
#include <string>
#include <vector>

class ChatEndpoint;
struct MsgPacket;

// What became of a received chat message in the windows: shown and announced; taken without an
// announcement (quiet, held back by the spam rules or a plug-in); or refused, since no window or
// record had room for it: the engine sends no receipt, so its sender sees that it failed.
enum class ChatDelivery : int { kRefused = -1, kTaken = 0, kAnnounced = 1 };

// A received chat message for its sender's window, with what the engine decided for it: the windows
// find or make the window (hidden), attach it when it is not yet, let it take the message and show it,
// then announce it as decided.
struct ReceivedChatMessage {
    BuddyRecord* sender = nullptr;
    const MsgPacket* packet = nullptr;  // as it arrived, still enciphered
    ChatEngineContext engine;           // for a window that is not attached yet
    BOOL blockSpam = FALSE;             // the spam rules apply
    BOOL quiet = FALSE;                 // an automatic message without files: shown, but not announced
    BOOL playSound = FALSE;             // the message sound plays
    BOOL popUp = FALSE;                 // a hidden window is shown, else it waits in the unread queue
    BOOL tipWhenHidden = FALSE;         // a window that stays hidden shows the message's tip
    BOOL receiveAutomatically = FALSE;  // an offer that the automatic receive takes, in its window
};

// The peer whose shares a share window shows, as the engine hands it a listing.
struct PeerShareSource {
    std::string identity;  // the peer's identity text
    HostId host;           // the peer as it answered
    std::string password;  // the scrambled share password the user gave it (with a share listing)
    std::string title;     // "文件共享--来自 用户名:%s(主机:%s)IP地址:%s"
};

// Where the main window stands, as the settings keep it at the end of the run.
struct WindowPlacement {
    int hideMode = 0;
    int left = 0, top = 0, width = 0, height = 0;
};

class EnginePort {
public:
    virtual ~EnginePort() = default;

    // The buddy views' side: the views, their notices, the unread queue and the plug-ins' events.
    virtual BuddyViewPort& BuddyViews();

    // The group views hear of a buddy that went or changed.
    virtual void RemoveBuddyFromGroupViews(BuddyRecord*) {}
    virtual void UpdateBuddyInGroupViews(BuddyRecord*) {}
    // The number of head-icon images, and dropping the buddies' own pictures from them.
    virtual int HeadIconCount() const { return kBuiltInHeadIcons; }
    virtual void DropBuddyHeadIcons() {}

    // Chat windows. Null when no window is found or made.
    virtual ChatEndpoint* OpenChatWindow(BuddyRecord*, ChatShowMode, ChatCreateMode) { return nullptr; }
    // Offers every open chat window, oldest first, until visit returns TRUE; TRUE when one did.
    virtual BOOL AnyChatWindow(const std::function<BOOL(ChatEndpoint&)>&) { return FALSE; }
    // Hands a received message to its sender's window, the one crossing a message makes, and says
    // what became of it.
    virtual ChatDelivery DeliverChatMessage(const ReceivedChatMessage&) { return ChatDelivery::kTaken; }
    // At the engine's end: deletes every chat window, then every group chat window, while the engine's
    // objects they point to still exist.
    virtual void DestroyChatAndGroupWindows() {}
    // The user moved identity's mark from where it held to the claimant: its unread messages and chat
    // window go with it.
    virtual void MarkMoved(const HostId& /*from*/, const std::string& /*identity*/, BuddyRecord* /*to*/) {}

    // The main window and its tray icon.
    virtual BOOL HasMainWindow() const { return FALSE; }
    virtual void TrayCommand(TrayOperation, const char* /*tip*/) {}
    // TRUE while the buddy panel is out of sight because the main window hides at a screen edge.
    virtual BOOL IsHiddenAtEdge() const { return FALSE; }
    virtual BOOL GetPlacementToSave(WindowPlacement*) const { return FALSE; }

    // The chat log.
    virtual void WriteChatLog(HostId, const std::string& /*displayName*/, const std::string& /*groupName*/,
                              const std::string& /*identity*/, ChatFont, const std::string& /*text*/)
    {
    }
    virtual void WriteChatLogPair(HostId, const std::string& /*displayName*/,
                                  const std::string& /*groupName*/, const std::string& /*identity*/, ChatFont,
                                  const std::string& /*heading*/, ChatFont, const std::string& /*text*/)
    {
    }

    // Shares of peers: a peer's share listing for its share window (made when none is open), a folder
    // listing for its open share window (dropped when none is), and an answer to the public probe for
    // the public shares window (dropped while that window is not open).
    virtual void ParseShareList(ChatEndpoint* /*owner*/, const PeerShareSource&, const std::string& /*listing*/) {}
    virtual void OnFolderListing(const PeerShareSource&, const std::string& /*listing*/) {}
    virtual void AddShareReply(const std::string& /*listing*/, const std::string& /*peerText*/, DWORD /*address*/) {}

    // The remote viewer of an assistance session, and whether the viewed peer lets it control.
    virtual void OpenRemoteViewer(const std::string& /*title*/, DWORD /*address*/, int /*port*/, int /*depth*/,
                                  int /*interval*/)
    {
    }
    virtual void SetRemoteControlAllowed(BOOL) {}
    virtual HWND RemoteViewerWindow() const { return nullptr; }
};
