#pragma once
// The protocol engine's face: what the other folders do with the engine. The engine itself (the class
// CMsgEngine with its handlers, in net/engine/, which only the net library and its tests see) keeps the
// host list, presence, the dispatcher, the key pairs, received messages and receipts, the send jobs and
// its timers on a window of its own; it speaks to the windows only through its EnginePort, and the later
// subsystems register handlers (engine_handlers.h).
#include "net/buddy_list.h"
#include "net/chat_engine_context.h"
#include "net/engine_handlers.h"
#include "net/local_identity.h"
#include "net/mark_move_offers.h"
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CFileShareManager;
class CMsgManager;
class CNodePool;
class CSettings;
class EnginePort;
class MessageWindow;
class RemoteSessions;
struct BuddyRecord;
struct HostId;
struct SendJobOrder;

// Messages that the other folders post to the engine's window.
constexpr UINT WM_TRANSFER_PROGRESS = WM_USER + 0x71;
constexpr UINT WM_SEND_JOB_DONE = WM_USER + 0x7b;
constexpr UINT WM_REFRESH_BUDDIES = WM_USER + 0x8c;

// How the engine starts: the port asked for on the command line (used when usable).
struct EngineStart {
    int commandLinePort = 0;
};

class MsgEngine {
public:
    virtual ~MsgEngine() = default;

    // The engine's window and timers: made at the start of the run (the rooms are announced once the
    // loop turns), destroyed first at its end (the exit broadcast still needs the sockets). The window
    // is there while the run is on; the sockets and the serving threads report to it.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    virtual const MessageWindow& Window() const = 0;
    // The engine's end began: no window it opened reports back.
    virtual bool Closing() const = 0;

    // The windows above, or the quiet default while none is set.
    virtual void SetPort(EnginePort* port) = 0;
    virtual EnginePort& Port() const = 0;
    // What the later subsystems registered, and the voice calls' handler (a quiet one while none is).
    virtual EngineHandlers& Handlers() = 0;
    virtual VoiceHandler& Voice() const = 0;

    // The engine's objects. The settings and the manager are given as the engine's own pointers, which
    // the companions' contexts hold by reference and so see them go; the shares are the file server's,
    // set by the shell. The settings are read through Settings(); an edit the user made (a dialog's
    // values, a memo, a group, a skin) borrows them writable from EditSettings(), and SaveSettings
    // stores the groups named (CSettings::Save), FALSE once the engine freed them.
    virtual const CSettings* const& Settings() const = 0;
    virtual CSettings* const& EditSettings() = 0;
    virtual BOOL SaveSettings(DWORD groups, BOOL allowInXmlMode, BOOL withSchedule) = 0;
    virtual CMsgManager* const& Manager() const = 0;
    // The network is up: the manager is there, from the engine's making until its end (or, with an
    // engine made without one, while its creator lends it).
    virtual bool NetworkUp() const = 0;
    virtual CFileShareManager* Shares() const = 0;
    virtual void SetShares(CFileShareManager* shares) = 0;
    // The host list, which only net changes, and this program's names, address and port as a copy.
    virtual const CBuddyList& Hosts() const = 0;
    virtual LocalIdentity Local() const = 0;
    // The engine's objects that a chat or group window is given when it is attached.
    virtual ChatEngineContext ChatContext() = 0;
    // The class of what a host makes the program hold (net/source_ledger.h), and the marks that only
    // the windows know (group rooms, conversations the user opened), set by the shell.
    virtual SourceClass ClassOfSource(const HostId& source) const = 0;
    virtual void SetMarkedByUser(std::function<bool(const HostId&)> markedByUser) = 0;
    // The user asked for the settings to be cleared: the engine's end stores none.
    virtual void SetClearSettingsAtEnd(bool clear) = 0;

    // What the buddy views read: presence notices are shown (the quiet period after the start is over);
    // the first identity pass ran.
    virtual bool PresenceNoticesOn() const = 0;
    virtual bool IdentityPassDone() const = 0;

    // Remote assistance, remote control and voice: what the windows see of the negotiations, and
    // whether the remote viewer's peer at address still lets it view.
    virtual RemoteSessions& Remote() = 0;
    virtual bool ViewerWatches(DWORD address) const = 0;

    // The actions the windows start.
    virtual BOOL SendThroughJob(const std::vector<BuddyRecord*>& recipients, const SendJobOrder& order) = 0;
    virtual void SendPresenceTo(const HostId* to, DWORD command) = 0;
    virtual void BroadcastCommand(DWORD command) = 0;
    // The host list is refreshed once the loop turns; keepBuddies: those listed stay until they fail to answer.
    virtual void PostRefresh(bool keepBuddies) = 0;
    // The online count in the buddy folder's caption and the tray tip.
    virtual void ShowOnlineCount() = 0;
    // Starts the message sound (1) or the group sound (0) unless it still plays.
    virtual BOOL StartNotifySound(int which) = 0;
    // The automatic refresh comes every that many minutes from now; 0 stops it.
    virtual void RearmAutoRefresh(int minutes) = 0;
    // The offer of a marked buddy's move to its sole claimant at hostKey (net/mark_move_offers.h), and
    // the user's click that moves the mark; FALSE when the offer no longer stands.
    virtual std::optional<MoveFacts> MarkMoveFacts(const std::string& identity, std::uint64_t hostKey) const = 0;
    virtual std::string MarkMoveOffer(const std::string& identity, std::uint64_t hostKey) const = 0;
    virtual BOOL MoveMarkTo(const std::string& identity, std::uint64_t hostKey) = 0;
};

// Loads the settings and opens the messenger port; a program that cannot open it exits.
std::unique_ptr<MsgEngine> MakeMsgEngine(const EngineStart& start);
