#pragma once
// The engine's port while the application runs. What the engine asks of the shell (the chat windows
// through their registry, received messages delivered to them, the chat log, the head images, the
// windows of other users' shares, the remote viewer, whether a main window exists) and of the buddy
// panel's main window and its tray is answered here, and the group views hear of buddies that go or
// change; what belongs to the buddy views, their notices and the plug-ins is the side of the buddy
// panel that the engine is shown in, while there is one.
#include "net/engine_port.h"
#include "net/sound_allowance.h"

#include <functional>

class CAppGroupViews;
class CMainDlg;
class MsgEngine;
class ChatLogQueue;
class ChatWindowRegistry;
class EngineShellAccess;
class GroupWindowRegistry;
class HeadImageSet;
class RemoteViewerLaunch;
class ShareWindows;

// The shell's parts the port answers from, kept by the shell for its whole life.
struct AppEnginePortParts {
    ChatWindowRegistry& chats;
    GroupWindowRegistry& groupWindows;
    ChatLogQueue& chatLog;
    ShareWindows& shares;
    HeadImageSet& headImages;
    RemoteViewerLaunch& remoteViewer;
    std::function<CMainDlg*()> mainWindow;  // the shell's main window, while there is one
};

class CAppEnginePort final : public EnginePort {
public:
    // The port of engine, shown in the panel that engines holds.
    CAppEnginePort(MsgEngine& engine, const EngineShellAccess& engines, CAppGroupViews& groupViews,
                   AppEnginePortParts parts);

    // The shell's.
    int HeadIconCount() const override;
    void DropBuddyHeadIcons() override;
    ChatEndpoint* OpenChatWindow(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create) override;
    BOOL AnyChatWindow(const std::function<BOOL(ChatEndpoint&)>& visit) override;
    // The sender's window (an unseen record while the user has not opened it) takes and shows the
    // message; the engine plays the sound, and the buddy panel keeps a window that stays hidden in the
    // unread queue, as is one that would pop up beyond the bound of popped windows.
    ChatDelivery DeliverChatMessage(const ReceivedChatMessage& message) override;
    void DestroyChatAndGroupWindows() override;
    void MarkMoved(const HostId& from, const std::string& identity, BuddyRecord* to) override;
    BOOL HasMainWindow() const override;
    void WriteChatLog(HostId peer, const std::string& displayName, const std::string& groupName,
                      const std::string& identity, ChatFont font, const std::string& text) override;
    void WriteChatLogPair(HostId peer, const std::string& displayName, const std::string& groupName,
                          const std::string& identity, ChatFont headingFont, const std::string& heading,
                          ChatFont textFont, const std::string& text) override;
    void ParseShareList(ChatEndpoint* owner, const PeerShareSource& source, const std::string& listing) override;
    void OnFolderListing(const PeerShareSource& source, const std::string& listing) override;
    void AddShareReply(const std::string& listing, const std::string& peerText, DWORD address) override;
    void TrayCommand(TrayOperation op, const char* tip) override;
    BOOL IsHiddenAtEdge() const override;
    BOOL GetPlacementToSave(WindowPlacement* placement) const override;
    void OpenRemoteViewer(const std::string& title, DWORD address, int port, int depth, int interval) override;
    void SetRemoteControlAllowed(BOOL allowed) override;
    HWND RemoteViewerWindow() const override;

    // The buddy panel's side, the group views told of buddies that went or changed.
    BuddyViewPort& BuddyViews() override;
    void RemoveBuddyFromGroupViews(BuddyRecord* buddy) override;
    void UpdateBuddyInGroupViews(BuddyRecord* buddy) override;

private:
    // The buddy panel's main window, while both exist.
    CMainDlg* MainWindow() const;

    MsgEngine& m_engine;
    const EngineShellAccess& m_engines;
    CAppGroupViews& m_groupViews;
    AppEnginePortParts m_parts;
    SoundAllowance m_messageSounds;  // the received messages' sounds, by the sender's class
};
