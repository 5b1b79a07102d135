#pragma once
// Senders whose chat window the user has not opened: what the engine hands such a window is kept in a
// small record and replayed into the real window when the user opens it. Records and the bytes of
// their messages are charged to the sender's address by its class (net/source_ledger.h): strangers
// share a small part and go first, and no stranger can push out a buddy's record or message. What
// the bounds push out is counted with its senders and reported, never dropped in silence.
#include "chat/received_message_intake.h"
#include "net/chat_endpoint.h"
#include "net/packet.h"
#include "net/source_ledger.h"

#include <QObject>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct BuddyRecord;
class CChatDlg;
class UnseenChats;

// What the records of all unseen senders may hold at most: records per address (a few clients on one
// machine), of all strangers and in all; messages per record; bytes of kept messages likewise.
struct UnseenChatLimits {
    SourceBounds senders{.perAddress = 8, .strangers = 50, .inAll = 200, .oldestGivesWay = true};
    // A colleague's busy minute (300 messages) is kept whole.
    std::size_t messagesPerSender = 500;
    // The ledger never lets a sender's messages make way for its own later ones; the queue does, within
    // the later half of the sender's room (UnseenChats::ChargeMessage).
    SourceBounds bytes{.perAddress = std::size_t{1} << 20,
                       .strangers = std::size_t{2} << 20,
                       .inAll = std::size_t{8} << 20,
                       .oldestGivesWay = true,
                       .firstStay = true};
};

// One received message as the engine handed it over: the packet without its unused buffer, and what
// its intake found when it arrived.
struct KeptMessage {
    MsgPacket Unpack() const;
    static KeptMessage Pack(const MsgPacket& packet);
    std::size_t Bytes() const
    {
        return sizeof(KeptMessage) + data.size() + taken.header.size() + taken.fileNotice.size();
    }
    // What Bytes() may become once the intake has added its header and file notice: each is a line of
    // fixed words around a name of at most 49 bytes.
    static constexpr std::size_t kTakenTextRoom = 1024;

    HostId sender;
    LONG protocolVersion = 0, extensionLevel = 0, headIcon = 0;
    DWORD status = 0;
    char macText[16] = {};
    LONG headPictureLength = 0, personalPictureLength = 0;
    char version[12] = {};
    LONG packetNumber = 0;
    DWORD command = 0;
    LONG bodyLength = 0, extensionLength = 0;
    std::string data;  // the packet's buffer up to its last byte that is not 0
    TakenMessage taken;
    SourceLedger::Item item = 0;  // what the unread queue charged it under
    // Kept while its record held under half its room: it never makes way for the record's later messages.
    bool settled = false;
};

// The record of one unseen sender. It is a QObject so that the unread queue notices when it goes.
class UnseenChat : public QObject, public ChatEndpoint {
public:
    // Holds a reference on peer; item is what the unread queue charged the record under.
    UnseenChat(UnseenChats& owner, std::string key, BuddyRecord* peer, SourceLedger::Item item);
    ~UnseenChat() override;

    BuddyRecord* Peer() const { return m_peer; }
    const std::string& Key() const { return m_key; }
    const std::deque<KeptMessage>& Messages() const { return m_messages; }
    // Messages that the bounds pushed out of this record.
    int DroppedMessages() const { return m_droppedMessages; }
    std::size_t Bytes() const;

    // Hands everything kept to the real window: the engine links, each message in order and the
    // notice lines, and a line telling of messages that had to go. The rules, the chat log and the
    // answers ran when the messages arrived: the window only shows them.
    void ReplayInto(CChatDlg& window) const;

    BOOL IsInitialized() const override { return m_engine.shares != nullptr; }
    // Kept for the real window, which is attached with it when it is made.
    void Attach(const ChatEngineContext& engine) override { m_engine = engine; }
    void TakeReceivedMessage(const MsgPacket* packet) override;
    void DumpReceivedMessage() const override;
    // The message just taken goes through the intake at once (spam rules, answers, chat log, read-notice
    // record) and is kept only when it is to be shown; the tip for a hidden window shows at once.
    BOOL ShowRecvMessage(const MsgPacket* packet, BOOL blockSpam, BOOL showTip) override;
    BOOL KeptLastMessage() const override { return m_keptLast ? TRUE : FALSE; }
    // The engine wants the window seen: the real one is made and takes over.
    BOOL ShowAndActivate(BOOL force) override;
    BOOL IsShown() const override { return FALSE; }
    // Logged at once; shown when the window opens.
    void AddNoticeLine(const std::string& text, BOOL show, COLORREF colour) override;
    // An unseen chat has sent nothing, so no answer is for it.
    BOOL OnDeliveryConfirmed(const MsgPacket*, DWORD) override { return FALSE; }
    MessageSendPasses& SendPasses() override;

private:
    friend class UnseenChats;  // which keeps and drops the messages by the bounds
    struct NoticeLine {
        std::string text;
        COLORREF colour = 0;
    };

    UnseenChats& m_owner;
    std::string m_key;
    BuddyRecord* m_peer;
    SourceLedger::Item m_item;
    SourceClass m_class = SourceClass::kStranger;  // what its messages were charged as
    ChatEngineContext m_engine;

    std::optional<KeptMessage> m_arriving;  // taken, not yet through the intake
    std::deque<KeptMessage> m_messages;  // in arrival order; at the bound the oldest not settled goes
    std::vector<NoticeLine> m_lines;
    int m_droppedMessages = 0;
    bool m_keptLast = true;  // the last message shown found room
};

// The records of all unseen senders, by peer key; of the lowest class the least recently heard
// first to go.
class UnseenChats {
public:
    // What the owner does for them: make the real window for a record and show it (TRUE) or keep it
    // hidden; show the tip of a message for a hidden window; hear that the bounds pushed something
    // out (TakeDrops tells what); tell a sender's class (a stranger without it).
    struct Host {
        std::function<void(UnseenChat&, BOOL show)> openWindow;
        std::function<void(const BuddyRecord&, const MsgPacket&, const CSettings*)> showTip;
        std::function<void()> dropped;
        std::function<SourceClass(const BuddyRecord&)> classify;
    };

    explicit UnseenChats(UnseenChatLimits limits = {});
    ~UnseenChats();
    UnseenChats(const UnseenChats&) = delete;
    UnseenChats& operator=(const UnseenChats&) = delete;

    void SetHost(Host host) { m_host = std::move(host); }
    const Host& GetHost() const { return m_host; }
    const UnseenChatLimits& Limits() const { return m_limits; }

    UnseenChat* Find(const std::string& key) const;
    // The record of the key, made for peer when there is none and the bounds make room for it (null,
    // and the message that came counted as dropped, when they do not).
    UnseenChat* FindOrAdd(const std::string& key, BuddyRecord* peer);
    // Takes the record out; the caller frees it once nothing of it is on the stack any more.
    std::unique_ptr<UnseenChat> Release(const std::string& key);
    std::size_t Count() const { return m_records.size(); }
    const std::unordered_map<std::string, std::unique_ptr<UnseenChat>>& Records() const { return m_records; }
    // The bytes of the kept messages.
    std::size_t Bytes() const { return m_bytes.Total(); }
    void Clear();
    // The messages the bounds pushed out or refused since the last call, and their senders.
    SourceDrops TakeDrops();

    // From the records, before a message is taken in (shown, logged, answered): charges what it will
    // hold, at most bytes; 0 when the bounds refuse it, so that a refused message leaves no trace and
    // its sender's retry is taken in once. A record at its own bounds (its count, its address's bytes)
    // makes room from its oldest message that is not settled: a host's burst rotates through the later
    // half of its room, so a burst forged at a buddy's address neither pushes out what the buddy sent
    // before it nor keeps out what the buddy sends after it.
    SourceLedger::Item ChargeMessage(UnseenChat& record, std::size_t bytes);
    // The charged message was not shown after all.
    void ReleaseCharge(SourceLedger::Item item) { m_bytes.Release(item); }
    // Keeps a message the intake showed, under the item it was charged.
    void Keep(UnseenChat& record, KeptMessage message);
    // A record was heard from: it becomes the last of its class to go.
    void Heard(const UnseenChat& record) { m_senders.Touch(record.m_item); }

private:
    SourceClass ClassOf(const BuddyRecord& peer) const;
    void DropMessage(SourceLedger::Item message);
    // Drops the record's oldest message that is not settled; false when every one is.
    bool DropOldestLater(UnseenChat& record);
    void Evict(SourceLedger::Item record);
    void TellDropped() const;

    UnseenChatLimits m_limits;
    Host m_host;
    std::unordered_map<std::string, std::unique_ptr<UnseenChat>> m_records;
    SourceLedger m_senders;  // the records
    SourceLedger m_bytes;    // the bytes of their messages
    SourceLedger::Item m_lastItem = 0;
    std::unordered_map<SourceLedger::Item, std::string> m_keyOfItem;  // records' and messages' items
};
