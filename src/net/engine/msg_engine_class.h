#pragma once
// The protocol engine: the host list, presence, the dispatcher and its filter, the key pairs, received
// messages and receipts, the running send jobs and the engine's timers, on a window of its own that the
// sockets report to. It owns the settings, the network manager, the answer pool and the message hook.
// The other folders see it through its face (net/msg_engine.h); this class, with its handlers and the
// setters its tests use, is the room's, and the net library's tests reach it here.
#include "net/buddy_list.h"
#include "net/chat_engine_context.h"
#include "net/claimant_keys.h"
#include "net/engine_handlers.h"
#include "net/engine_port.h"
#include "net/local_identity.h"
#include "net/mark_move_offers.h"
#include "net/msg_engine.h"
#include "net/node_list.h"
#include "net/notify_sounds.h"
#include "net/packet.h"
#include "net/place_checks.h"
#include "net/request_rate.h"
#include "net/source_ledger.h"
#include "platform/message_window.h"
#include "platform/net_interfaces.h"
#include "platform/win_types.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>

class CSendJobWnd;
class MessageHook;
struct SendJobEngineLinks;
// The engine's inside (net/engine/).
class HostListPeers;
class HostListRoom;
class PeerRequests;
class RemoteNegotiation;
class ReceivedPacketRecords;
class SharePasswordGuard;
class SharePasswordPrompts;
class ShareWalks;
class WaitingDatagrams;
enum class SharePasswordVerdict;
struct BuddyGroupRecord;
struct MsgPacket;
struct LocalShare;
struct RequestedItem;

// Engine messages routed by OnSocketMessage, besides those the other folders post (net/msg_engine.h).
constexpr UINT WM_ANNOUNCE_ENTRY = WM_USER + 0x8d;
constexpr UINT WM_SHARE_WALKS_DONE = WM_USER + 0x8e;

// The modal wait's own timer on the engine window.
constexpr UINT_PTR kWaitTimerId = 32000;

// One packet remembered by the dispatcher, to recognise its repetition.
using RecentPacket = PacketIdentity;

class CMsgEngine : public MessageWindow, public MsgEngine {
public:
    // Loads the settings and opens the messenger port; a program that cannot open it exits.
    explicit CMsgEngine(const EngineStart& start);
    // An engine whose objects (settings, manager, pool, host-list indexes) its creator supplies and
    // takes back before the engine goes; tests use it to run the engine without opening the messenger
    // port.
    struct WithoutEngine {};
    explicit CMsgEngine(WithoutEngine);
    ~CMsgEngine() override;
    CMsgEngine(const CMsgEngine&) = delete;
    CMsgEngine& operator=(const CMsgEngine&) = delete;

    // The windows above, or the quiet default while none is set.
    void SetPort(EnginePort* port) override;
    EnginePort& Port() const override { return *m_pPort; }

    // The engine's objects that the other folders use. The settings, the manager, the node pool and the
    // message hook are the engine's own, or its creator's with WithoutEngine, which supplies them with
    // the setters and takes them back (null) before the engine goes; the shares are the file server's,
    // set by the shell. The settings and the manager are given as the engine's own pointers, which the
    // companions' contexts hold by reference and so see them go.
    const CSettings* const& Settings() const override { return m_pSettingsView; }
    CSettings* const& EditSettings() override { return m_pSettings; }
    BOOL SaveSettings(DWORD groups, BOOL allowInXmlMode, BOOL withSchedule) override;
    void SetSettings(CSettings* settings)
    {
        m_pSettings = settings;
        m_pSettingsView = settings;
    }
    CMsgManager* const& Manager() const override { return m_pMsgManager; }
    void SetManager(CMsgManager* manager) { m_pMsgManager = manager; }
    bool NetworkUp() const override { return m_pMsgManager != nullptr; }
    CNodePool* NodePool() const { return m_pNodePool; }
    void SetNodePool(CNodePool* pool) { m_pNodePool = pool; }
    CFileShareManager* Shares() const override { return m_pFileShareManager; }
    void SetShares(CFileShareManager* shares) override { m_pFileShareManager = shares; }
    MessageHook* Hook() const { return m_pMessageHook; }
    void SetHook(MessageHook* hook) { m_pMessageHook = hook; }
    // The host list: name and address index. The windows read it; net changes it, and so does the
    // creator of an engine WithoutEngine, which turns its indexes on.
    CBuddyList& Hosts() { return m_buddyList; }
    const CBuddyList& Hosts() const override { return m_buddyList; }
    // This program's names, address and port as the manager holds them; empty without a manager.
    LocalIdentity Local() const override;
    // What the later subsystems registered (see the handlers' accessors below).
    EngineHandlers& Handlers() override { return m_handlers; }
    const EngineHandlers& Handlers() const { return m_handlers; }
    // Remote assistance, remote control and voice requests, with their negotiation states: what the
    // windows see of them, and the negotiations that the dispatcher hands the requests.
    RemoteSessions& Remote() override;
    RemoteNegotiation& Negotiations() { return *m_remote; }
    // The remote viewer's peer at address still lets it view.
    bool ViewerWatches(DWORD address) const override;
    // Personal texts and pictures, typing, shakes: the requests peers make of this host.
    PeerRequests& Requests() { return *m_peerRequests; }
    // The running send jobs (CSendJobWnd objects, newest at the head).
    CNodeList& SendJobs() { return m_sendJobs; }
    // The marks that only the windows know (group rooms, conversations the user opened), set by the
    // shell; with the host list and the memo entries they tell a source's class for every bound of
    // what peers make the program hold (net/source_ledger.h).
    void SetMarkedByUser(std::function<bool(const HostId&)> markedByUser) override
    {
        m_markedByUser = std::move(markedByUser);
    }
    const std::function<bool(const HostId&)>& MarkedByUser() const { return m_markedByUser; }
    // The messenger port in host order.
    void SetMessengerPort(int port) { m_nPort = port; }
    // Presence notices are shown (the quiet period after the start is over).
    bool PresenceNoticesOn() const override { return m_bPresenceNotice != 0; }
    // The first identity pass ran: every buddy listed since has its identity when it is added.
    bool IdentityPassDone() const override { return m_bIdentityPass != 0; }
    // The user asked for the settings to be cleared: the engine's end stores none.
    void SetClearSettingsAtEnd(bool clear) override { m_bClearSettings = clear ? 1 : 0; }
    bool ClearsSettingsAtEnd() const { return m_bClearSettings != 0; }

    // The state of presence and of the timers, which the engine's tests set up and look at.
    void SetPresenceNoticesOn(bool on) { m_bPresenceNotice = on ? 1 : 0; }
    void SetIdentityPassDone(bool done) { m_bIdentityPass = done ? 1 : 0; }
    // The engine's end began: its timers stop and no window it opened reports back.
    bool Closing() const override { return m_bClosing != 0; }
    void SetClosing(bool closing) { m_bClosing = closing ? 1 : 0; }
    // Local seconds of the last entry broadcast (0: none yet) and of the last accepted refresh.
    DWORD LastBroadcastTime() const { return m_dwLastBroadcastTime; }
    void SetLastBroadcastTime(DWORD seconds) { m_dwLastBroadcastTime = seconds; }
    DWORD LastRefreshTime() const { return m_dwLastRefreshTime; }
    void SetLastRefreshTime(DWORD seconds) { m_dwLastRefreshTime = seconds; }
    // The host-list request's timer (0: none) and whether delayed entry answers are due.
    int ListTimer() const { return m_nListTimer; }
    int AnswerTimer() const { return m_bAnswerTimer; }
    std::minstd_rand& AnswerDelayRandom() { return m_answerDelayRandom; }
    // "%u" of a buddy's address -> its identity.
    std::map<std::string, std::string>& AddressMap() { return m_addressMap; }
    // The host list's places, charged by address and class; tests lower its bounds.
    HostListRoom& HostRoom() { return *m_hostRoom; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void Start() override;
    void Stop() override;
    bool Running() const override;
    const MessageWindow& Window() const override { return *this; }
    void PostRefresh(bool keepBuddies) override;

    // Window creation starts the engine; destruction saves the settings and frees the engine's objects.
    int OnCreate();
    void OnDestroy();
    // The quiet period (no presence notices until it ends), the first identity pass and the automatic
    // refresh.
    void StartTimers();
    void OnTimer(UINT_PTR id);
    void RearmAutoRefresh(int minutes) override;

    // Engine window: message routing, own identity, modal wait, recent packets.
    LRESULT OnSocketMessage(UINT message, WPARAM wParam, LPARAM lParam);
    DWORD GetOwnOptionBits();
    const char* GetOwnNickname();
    BOOL WaitWithMessages(UINT milliseconds);
    BOOL IsRecentPacket(const MsgPacket* packet);

    // Dispatcher and packet filter.
    void OnUdpPacket(LPARAM event);
    // Datagrams read from the socket and not handled yet (see OnUdpPacket).
    bool DatagramsWait() const;
    BOOL FilterPacket(const MsgPacket* packet);

    // The registered handlers, or quiet ones for a subsystem that registered none.
    TransferHandler& Transfers() const;
    GroupHandler& Groups() const;
    MediaHandler& Media() const;
    VoiceHandler& Voice() const override;
    AssistServerHandler& AssistServer() const;
    PluginHandler& Plugins() const;
    void OnSendJobDone(LPARAM lParam);
    // The group visibility list of an invisible peer; its own part of the engine is not built yet.
    // Virtual so that the dispatcher tests can record what reaches it.
    virtual void OnVisibilityList(const MsgPacket* packet);

    // Key pairs: the two RSA key sets and the protected copy of the private key in the settings
    // (src/net/engine/rsa_keys.cpp and src/net/engine/private_key_store.cpp).
    BOOL InitRsaKeys();
    BOOL LoadKeyPairs(int flags);
    BOOL OpenKeySet(int bits, int flags);
    BOOL RestorePrivateKey(BYTE* out, DWORD* length);
    BOOL StorePrivateKey(const BYTE* blob, DWORD length);

    // The engine's objects that a chat or group window is given when it is attached.
    ChatEngineContext ChatContext() override;

    // The port other IPMSG clients use unless their users changed it.
    static constexpr int kDefaultMessengerPort = 2425;

    // Buddy add, update and remove; buddy offline and purge (src/net/engine/buddy_add_remove.cpp,
    // src/net/engine/buddy_offline.cpp).
    void AddOrUpdateBuddy(const HostId* host, DWORD command, const char* nickname, const char* group,
                          int extensionLevel, int headIcon, DWORD status, char* macText,
                          int headPictureLength, int personalPictureLength, const char* version);
    // notify: the offline notice may be shown (not for a host that makes room for another).
    void DeleteBuddy(BuddyRecord* buddy, BOOL notify = TRUE);
    void DeleteBuddyByAddress(const HostId* host);
    // Makes a place in the host list for a host not listed at its address and port: FALSE when the
    // bounds refuse it. announcing: the datagram is an entry or an answer to one.
    BOOL MakeRoomForHost(const HostId& host, bool announcing);
    // A record for a message's sender that the host list's bounds refused, held by nobody yet: it
    // carries the message to the chat, whose own bounds judge it. DiscardBuddy lets it go.
    BuddyRecord* MakeUnlistedSender(const MsgPacket& packet);
    // The class a host's place is held in: what the ledger says, and this computer's own record.
    SourceClass ClassOfListedHost(const HostId& host) const;
    void RemoveBuddyFromViews(BuddyRecord* buddy, BOOL notify);
    void OnRefreshBuddies(WPARAM keepBuddies);
    void DeleteAllBuddies();
    // The online count in the buddy folder's caption and the tray tip.
    void ShowOnlineCount() override;

    // Presence: entry, exit, answers, host-list exchange and information requests
    // (src/net/engine/presence.cpp, src/net/engine/host_list_exchange.cpp).
    void BroadcastEntry();
    void BroadcastCommand(DWORD command) override;
    void BroadcastExit();
    void SendPresenceTo(const HostId* to, DWORD command) override;
    void SendPresenceToAddr(DWORD address, DWORD port, DWORD command);
    BOOL ScheduleAnswerEntry(AddressNode* node);
    void SendDelayedAnswers();
    void OnBrEntry(const MsgPacket* packet);
    void OnBrExit(const MsgPacket* packet);
    void OnAnsEntry(const MsgPacket* packet);
    void OnBrIsGetList(const MsgPacket* packet);
    void OnOkGetList(const MsgPacket* packet);
    void OnGetList(const MsgPacket* packet);
    void OnAnsList(const MsgPacket* packet);
    void OnSendMsg(const MsgPacket* packet);
    void OnGetInfo(const MsgPacket* packet);
    void OnGetAbsenceInfo(const MsgPacket* packet);
    void SendHostList(const MsgPacket* packet);
    void ReceiveHostList(const MsgPacket* packet);
    // Key exchange, deciphering received bodies and the running send jobs (src/net/engine/key_exchange.cpp,
    // src/net/engine/send_jobs.cpp).
    void OnGetPubKey(const MsgPacket* packet);
    void OnAnsPubKey(const MsgPacket* packet);
    BOOL DecryptMessage(char* body, int room);
    // Sends the message to the recipients through a new send job, which the engine's window deletes
    // when it has finished; FALSE when the job refused to send (told the user) and went at once.
    BOOL SendThroughJob(const std::vector<BuddyRecord*>& recipients, const SendJobOrder& order) override;
    // A new send job to the recipients, registered with the running jobs, and what a job uses of the engine.
    CSendJobWnd* StartSendJob(const std::vector<BuddyRecord*>& recipients);
    SendJobEngineLinks SendJobLinks();
    void DeleteFinishedJob(CSendJobWnd* job);

    // Received chat messages, receipts and read notices (src/net/engine/receive_message.cpp,
    // src/net/engine/receipts.cpp). OnRecvMessage is virtual so that the presence tests can record what
    // reaches it.
    virtual int OnRecvMessage(const MsgPacket* packet);
    void OnMessageReply(const MsgPacket* packet);
    void ShowOpenedNotice(const BuddyRecord* buddy, const std::string& time);
    // The peers' typing notices and shakes (src/net/engine/typing_and_shake.cpp).
    void OnPeerTyping(const MsgPacket* packet);
    void OnTypingQuery(const MsgPacket* packet);
    void OnShake(const MsgPacket* packet);
    void OnShakeDelivered(const MsgPacket* packet);
    // The sender withdrew an offer: the chat window that lists it lets it go and says so.
    void OnFilesWithdrawn(const MsgPacket* packet);
    // File offers from senders not listed under their names, per address (see OnSendMsg).
    static constexpr int kNewSenderOffersPerPeriod = 5;
    static constexpr DWORD kNewSenderOfferPeriodMs = 10000;
    // Hidden chat windows made to offer requested shared files, in all (see OfferRequestedShares).
    static constexpr int kShareOfferWindowsPerMinute = 32;
    // The milliseconds of share listing and counting one address may have in a period (ChargedShareWork).
    static constexpr int kShareWorkMsPerPeriod = 1000;
    static constexpr DWORD kShareWorkPeriodMs = 10000;
    // Looks into the ARP cache for claimants of a mark whose holder is listed, in all (see
    // ReviewMarkClaim): hosts announcing a marked identity cannot make every datagram read the cache.
    static constexpr int kMemoPlacementLooksPerSecond = 4;
    static constexpr std::size_t kClaimantsBesideHolderKept = 16;
    // Looks at a listed host announcing a marked identity from elsewhere: offered when a hint says it
    // may be the buddy. arpCache: the cache when the caller read it, else read here at a bounded rate.
    void ReviewMarkClaim(const BuddyRecord& buddy, const std::vector<ArpEntry>* arpCache = nullptr);
    // A listed host leaves: its offers go, and where it held a mark its claimants are looked at.
    void ReviewClaimsAfterLeaving(const BuddyRecord& leaving);
    // The listed claimants of identity are looked at again (its place was found silent, or the
    // claimants the offers kept have left).
    void ReviewClaimantsOf(const std::string& identity, const BuddyRecord* besides = nullptr);
    // An exit came from where identity's mark holds: the place is asked whether the buddy is still
    // there, and the holder leaves only when it stays silent. FALSE when no check can wait for it.
    BOOL CheckPlaceAfterExit(const BuddyRecord& holder);
    // The claimants of the holder's identity listed beside it (a few): copiers, not the buddy come back.
    std::vector<std::uint64_t> ClaimantsBeside(const BuddyRecord& holder) const;
    // The checks of marks' places (PlaceChecks): the entry again, and the silent ones' claimants offered.
    void OnPlaceCheckTimer();
    // A datagram from host answers a check of its place.
    void HearPlace(const MsgPacket& packet);
    // A peer gave its public key: kept beside the mark where it holds one without a key, and named in
    // the offer of a claimant that was asked for it.
    void KeepPeerKey(const HostId& host, const std::string& fingerprint);
    // What is known of the sole claimant of identity's mark at hostKey (net/mark_move_offers.h).
    std::optional<MoveFacts> MarkMoveFacts(const std::string& identity, std::uint64_t hostKey) const override;
    // The whole offer of that move, as the user's click shows it; empty when it no longer stands.
    std::string MarkMoveOffer(const std::string& identity, std::uint64_t hostKey) const override;
    void TellMarkMoveOffers();
    // The user's click on the notice: the identity's mark moves to its sole claimant at hostKey, with
    // its memo name and group; the windows move its unread messages and chat there. FALSE when the
    // offer no longer stands (the claimant left or another claims the identity too).
    BOOL MoveMarkTo(const std::string& identity, std::uint64_t hostKey) override;
    // What the message sound plays; set before each shown message.
    const std::string& SoundFile() const { return m_strSoundFile; }
    // Starts the message sound (1, with m_strSoundFile) or the group sound (0, with QUNSOUNDFILE_STR)
    // unless it still plays.
    BOOL StartNotifySound(int which) override;

    // The sharing host's side of the share commands (src/net/engine/share_requests.cpp): listings, the public
    // probe, folder listings and download requests.
    void OnShareRequest(const MsgPacket* packet);
    void ReplyFolderListing(const MsgPacket* packet, const std::string& body, BOOL peerWindow);
    // The share walks' worker finished walks (WM_SHARE_WALKS_DONE): their answers go out.
    void OnShareWalksDone();
    // Walks waiting for the worker, under way or not answered yet; the tests wait for none.
    std::size_t ShareWalksHeld() const;
    SourceClass ClassOfSource(const HostId& source) const override;

protected:
    // Runs the branch of one accepted packet and records it in the ring when its command says so.
    void DispatchPacket(const MsgPacket* packet);
    // Parses one received datagram, filters it and dispatches it.
    void HandleDatagram(const RecvBuffer& buffer);
    void RecordRecentPacket(const MsgPacket* packet);
    // Gives every buddy without an identity text one, with its memo name and group.
    void RunIdentityPass();
    // On a port of its own, a list that holds nobody else after the start is told why.
    void TellWhenAloneOnOwnPort();
    // Adds a requester that is not in the host list yet, without an arrival notice.
    void AddMissingSender(const MsgPacket* packet);

    // The filter's steps.
    BOOL ApplyBlackListRule(const MsgPacket* packet);
    BOOL ApplyGroupRules(const MsgPacket* packet, const BuddyGroupRecord& group);
    std::string WorkOutSenderIdentity(const MsgPacket* packet);
    void RecordSender(const MsgPacket* packet, BOOL withVersion);
    void AnswerInvisibleEntry(const MsgPacket* packet, BOOL showSelf);
    void RemoveInvisibleSender(const MsgPacket* packet);
    void AnswerShareListing(const MsgPacket* packet, DWORD command);

    // Helpers of the members above.
    // Every open chat window of the buddy repaints its peer panel from the record.
    void RefreshPeerPanels(const BuddyRecord* buddy);
    void LightUpdateBuddy(BuddyRecord* buddy, DWORD command, int headIcon, DWORD status, char* macText,
                          int headPictureLength, int personalPictureLength);
    void AddOrUpdateSender(const MsgPacket* packet);
    BOOL PassRecvMessageToPlugins(const MsgPacket* packet, BuddyRecord* buddy);
    // unlisted: the sender's record when the host list has none (MakeUnlistedSender), else null.
    int HandRecvMessageToChat(const MsgPacket* packet, BuddyRecord* unlisted);
    void LogDivertedMessage(const BuddyRecord& buddy, const std::string& text, BOOL multiRecipient);
    // The host-list record of a message's sender: its names, address and port all match.
    BuddyRecord* FindSender(const MsgPacket* packet) const;
    void ShowDivertedMessageNotice(const BuddyRecord& buddy, const std::string& text, BOOL multiRecipient);
    BOOL OfferReceipt(const MsgPacket* packet, DWORD command);
    void ShowAbsenceAnswer(const MsgPacket* packet, const std::string& caption);
    // gist: what the sender's window named the opened message by (may be empty).
    void OnReadNotice(const MsgPacket* packet, const std::string& gist);
    // The group right that lets the sender see the shares without the password.
    BOOL SharesWithoutPasswordFor(const MsgPacket* packet);
    void OfferRequestedShares(const MsgPacket* packet, BOOL folderItems);
    // The offer of the items a download request's walk found, from the asker's chat window.
    void OfferWalkedShares(const MsgPacket& packet, const std::vector<LocalShare>& shares,
                           const std::vector<RequestedItem>& items);
    // Share work is charged by its time to the sender's address, whatever its class (requests forged
    // from a buddy's place are charged to that place); an address that spent its part of the period is
    // not walked for until the next (its walks that wait are dropped), so that one source's large
    // listings cannot hold the others off for long. A listed or marked asker is told so in a line, once
    // a period; a stranger, whose address may be forged, is not.
    bool ShareWorkSpentBy(const MsgPacket& packet);
    void ChargeShareWork(DWORD address, DWORD workMs);
    // Runs small work for the packet's sender on this thread, charged as above.
    void ChargedShareWork(const MsgPacket& packet, const std::function<void()>& work);
    // Hands a walk of the shares (a ShareWalks::Walk) for the packet's sender to the share walks'
    // worker (made with the first); its answer runs on this thread, charged as above. The walk holds
    // copies of what it reads: the engine only for the answer it makes.
    void WalkSharesFor(const MsgPacket& packet, std::function<std::function<void()>()> walk);
    // The request's text: its record's body, or the whole body of the datagram being handled when that
    // is longer than a record holds.
    std::string RequestBodyText(const MsgPacket& packet) const;
    // A share password from the packet's sender checked through m_sharePasswords (a source the user
    // marked counts as a buddy); the user hears once a minute when guessing from strangers reached its cap.
    SharePasswordVerdict CheckSharePassword(const MsgPacket* packet, const std::string& given);
    // The request behind a body's password part, the part checked through m_sharePasswords.
    std::optional<std::string> TakeGuardedSharePassword(const MsgPacket* packet, const std::string& body);
    // The stored shares with their pins (read from beside the settings file each time, so that what the
    // share settings stored holds at once); shares stored without pins are pinned at first sight and
    // the pins stored (see PinUnpinnedShares).
    std::vector<LocalShare> LocalShares();
    // Tells the user once a run, in a notice, of each share that is not served and why.
    void TellRefusedShares(const std::vector<LocalShare>& shares);

private:
    EngineHandlers m_handlers;
    std::unique_ptr<ReceivedPacketRecords> m_receivedRecords;
    CMsgManager* m_pMsgManager = nullptr;
    MessageHook* m_pMessageHook = nullptr;
    CFileShareManager* m_pFileShareManager = nullptr;
    CSettings* m_pSettings = nullptr;
    // The same pointer as read-only, which Settings() hands out by reference; SetSettings keeps both.
    const CSettings* m_pSettingsView = nullptr;
    CNodePool* m_pNodePool = nullptr;

    std::map<std::string, std::string> m_addressMap;  // "%u" of a buddy's address -> its identity
    RecentPacket m_recentPackets[16];
    int m_nNextRecentPacket = 0;
    CNodeList m_tcpConnections;

    int m_nPort = 0;  // the messenger port in host order
    DWORD m_dwLastBroadcastTime = 0;
    std::unique_ptr<HostListPeers> m_hostListPeers;
    int m_nListTimer = 0;
    int m_bAnswerTimer = 0;
    // Seeded apart in every instance: programs started together must not answer entries together.
    std::minstd_rand m_answerDelayRandom{std::random_device{}()};
    BOOL m_bWaiting = FALSE;

    int m_bClosing = 0;
    int m_bPresenceNotice = 0;
    int m_bIdentityPass = 0;
    int m_bClearSettings = 0;

    // The host list's places, charged by address and class (src/net/engine/host_list_bounds.h); tests
    // lower its bounds.
    std::unique_ptr<HostListRoom> m_hostRoom;
    CNodeList m_sendJobs;  // CSendJobWnd objects, newest at the head
    std::string m_strSoundFile;     // what the message sound plays; set before each shown message
    // Each peer's shakes (by address and port) are shown at most once in five seconds.
    RequestRate m_shakeRate{1, 5000, 1024};
    RequestRate m_newSenderOffers{kNewSenderOffersPerPeriod, kNewSenderOfferPeriodMs, 1024};
    RequestRate m_shareOfferWindows{kShareOfferWindowsPerMinute, 60000, 1};
    RequestRate m_memoPlacementLooks{kMemoPlacementLooksPerSecond, 1000, 1};
    // Claimants that may be a marked buddy come back elsewhere, offered to the user in one notice
    // (net/engine/mark_claims.cpp); only the user's click moves a mark.
    MarkMoveOffers m_markMoveOffers;
    // The places of marks being asked, and the claimants asked for their keys.
    PlaceChecks m_placeChecks;
    ClaimantKeys m_claimantKeys;
    // Marked identities whose holder was asked for its key in this run; bounded by the memo entries.
    std::set<std::string> m_keptKeysAsked;
    // The marked identities whose holder left in this run (or was dropped for its silence) and has not
    // come back; bounded by the user's memo entries. A list being emptied as a whole tells nothing.
    // With each, the claimants listed beside the holder when it left (a few): copiers, not the buddy
    // come back, which its leaving does not offer.
    std::map<std::string, std::vector<std::uint64_t>> m_marksWithoutHolder;
    // The claimants listed beside a holder when its exit came, while its place is asked; bounded by
    // the user's memo entries.
    std::map<std::string, std::vector<std::uint64_t>> m_besideAtExit;
    bool m_emptyingHostList = false;
    NotifySounds m_notifySounds;
    std::unique_ptr<RemoteNegotiation> m_remote;
    // Personal texts and pictures, typing, shakes.
    std::unique_ptr<PeerRequests> m_peerRequests;
    CBuddyList m_buddyList;
    std::function<bool(const HostId&)> m_markedByUser;
    std::unique_ptr<SharePasswordPrompts> m_sharePasswordPrompts;  // the user's prompts for peers' share passwords
    DWORD m_dwLastRefreshTime = 0;  // local seconds of the last accepted refresh
    RequestRate m_shareWork{kShareWorkMsPerPeriod, kShareWorkPeriodMs, 1024};
    RequestRate m_shareWorkTold{1, kShareWorkPeriodMs, 1024};  // the lines that tell why, per address
    std::unique_ptr<ShareWalks> m_shareWalks;
    std::unique_ptr<SharePasswordGuard> m_sharePasswords;  // share passwords tried per requesting address
    std::set<std::string> m_toldRefusedShares;  // reason and path of each share told of

    EnginePort* m_pPort;
    char m_ownNickname[128] = {};
    // Newcomers' datagrams read and not handled yet.
    std::unique_ptr<WaitingDatagrams> m_waitingDatagrams;
    std::unique_ptr<RecvBuffer> m_arrival = std::make_unique<RecvBuffer>();  // 64 KB: not on the stack
    // The datagram being handled, for a request whose body is read whole from it (RequestBodyText).
    const RecvBuffer* m_handledDatagram = nullptr;
    bool m_bWaitingPosted = false;  // a turn to handle what waits is asked for
};
