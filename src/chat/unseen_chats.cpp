#include "chat/unseen_chats.h"

#include "chat/chat_dlg.h"
#include "net/buddy_record.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "net/message_send_passes.h"
#include "net/received_message_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr COLORREF kDroppedLineColour = kNoticeLineColor;
constexpr std::size_t kMaxNoticeLines = 16;

}  // namespace

KeptMessage KeptMessage::Pack(const MsgPacket& packet)
{
    KeptMessage kept;
    static_cast<HostId&>(kept.sender) = packet;
    kept.protocolVersion = packet.protocolVersion;
    kept.extensionLevel = packet.extensionLevel;
    kept.headIcon = packet.headIcon;
    kept.status = packet.status;
    std::memcpy(kept.macText, packet.macText, sizeof kept.macText);
    kept.headPictureLength = packet.headPictureLength;
    kept.personalPictureLength = packet.personalPictureLength;
    std::memcpy(kept.version, packet.version, sizeof kept.version);
    kept.packetNumber = packet.packetNumber;
    kept.command = packet.command;
    kept.bodyLength = packet.bodyLength;
    kept.extensionLength = packet.extensionLength;
    // The buffer is cleared before a datagram is parsed into it, so its used part ends at the last
    // byte that is not 0, below the extent that parsing wrote when that is known.
    std::size_t used = packet.dataExtent > 0 ? std::min<std::size_t>(packet.dataExtent, sizeof packet.data)
                                             : sizeof packet.data;
    while (used > 0 && packet.data[used - 1] == '\0') --used;
    kept.data.assign(packet.data, used);
    return kept;
}

MsgPacket KeptMessage::Unpack() const
{
    MsgPacket packet;
    static_cast<HostId&>(packet) = sender;
    packet.protocolVersion = protocolVersion;
    packet.extensionLevel = extensionLevel;
    packet.headIcon = headIcon;
    packet.status = status;
    std::memcpy(packet.macText, macText, sizeof macText);
    packet.headPictureLength = headPictureLength;
    packet.personalPictureLength = personalPictureLength;
    std::memcpy(packet.version, version, sizeof version);
    packet.packetNumber = packetNumber;
    packet.command = command;
    packet.bodyLength = bodyLength;
    packet.extensionLength = extensionLength;
    std::memcpy(packet.data, data.data(), std::min(data.size(), sizeof packet.data));
    packet.dataExtent = static_cast<LONG>(std::min(data.size(), sizeof packet.data));
    return packet;
}

UnseenChat::UnseenChat(UnseenChats& owner, std::string key, BuddyRecord* peer, SourceLedger::Item item)
    : m_owner(owner), m_key(std::move(key)), m_peer(peer), m_item(item)
{
    RetainBuddy(m_peer);
}

UnseenChat::~UnseenChat()
{
    ReleaseBuddy(m_peer);
}

std::size_t UnseenChat::Bytes() const
{
    std::size_t bytes = sizeof(UnseenChat);
    for (const KeptMessage& message : m_messages) bytes += message.Bytes();
    for (const NoticeLine& line : m_lines) bytes += sizeof line + line.text.size();
    return bytes;
}

void UnseenChat::TakeReceivedMessage(const MsgPacket* packet)
{
    m_arriving.reset();
    if (packet == nullptr) return;
    m_arriving = KeptMessage::Pack(*packet);
}

void UnseenChat::DumpReceivedMessage() const
{
    if (!m_arriving || !ReceivedMessageDumpWanted()) return;
    const MsgPacket unpacked = m_arriving->Unpack();
    const ReadableMessage message(unpacked, m_engine.settings);
    const MsgPacket& packet = message.Packet();
    AppendReceivedMessageDump(packet.address, packet.command, message.Readable(), packet.data);
}

BOOL UnseenChat::ShowRecvMessage(const MsgPacket* packet, BOOL blockSpam, BOOL showTip)
{
    m_keptLast = true;
    if (packet == nullptr || !m_arriving) return FALSE;
    KeptMessage kept = std::move(*m_arriving);
    m_arriving.reset();
    kept.item = m_owner.ChargeMessage(*this, kept.Bytes() + KeptMessage::kTakenTextRoom);
    m_keptLast = kept.item != 0;
    if (!m_keptLast) return FALSE;
    const ReadableMessage text(*packet, m_engine.settings);
    kept.taken = TakeInReceivedMessage(*packet, text.Packet(), blockSpam, FALSE,
                                       {m_engine.settings, m_engine.hosts, m_engine.manager, m_peer});
    if (kept.taken.verdict != IntakeVerdict::kShown) {
        m_owner.ReleaseCharge(kept.item);
        return FALSE;
    }
    kept.taken.sender = nullptr;  // the record may be gone when the window opens
    m_owner.Keep(*this, std::move(kept));
    if (showTip && m_owner.GetHost().showTip) m_owner.GetHost().showTip(*m_peer, *packet, m_engine.settings);
    return TRUE;
}

BOOL UnseenChat::ShowAndActivate(BOOL)
{
    // The record is replaced by the real window here; nothing of it is used after this call.
    if (m_owner.GetHost().openWindow) m_owner.GetHost().openWindow(*this, TRUE);
    return TRUE;
}

void UnseenChat::AddNoticeLine(const std::string& text, BOOL show, COLORREF colour)
{
    LogChatLine(*m_peer, NoticeLineFont(DefaultChatFont(), colour), NoticeLineText(text));
    if (m_lines.size() < kMaxNoticeLines) m_lines.push_back({text, colour});
    m_owner.Heard(*this);
    if (show && m_owner.GetHost().openWindow) m_owner.GetHost().openWindow(*this, TRUE);
}

MessageSendPasses& UnseenChat::SendPasses()
{
    // Never asked: the engine offers answers only to the windows that sent.
    static MessageSendPasses none;
    return none;
}

void UnseenChat::ReplayInto(CChatDlg& window) const
{
    if (m_engine.shares != nullptr && !window.IsInitialized()) window.Attach(m_engine);
    if (m_droppedMessages > 0) {
        char line[160];
        std::snprintf(line, sizeof line, "另有 %d 条较早的消息因未读消息过多未能保留。", m_droppedMessages);
        window.AddNoticeLine(line, FALSE, kDroppedLineColour);
    }
    for (const KeptMessage& kept : m_messages) {
        const MsgPacket packet = kept.Unpack();
        window.TakeReceivedMessage(&packet);
        if (kept.taken.awaitsReadNotice) window.RememberSealedMessage(packet);
        window.ShowTakenMessage(packet, kept.taken);
    }
    for (const NoticeLine& line : m_lines) window.ShowNoticeLine(line.text, line.colour, FALSE);
}

UnseenChats::UnseenChats(UnseenChatLimits limits)
    : m_limits(limits), m_senders(limits.senders), m_bytes(limits.bytes)
{
}

UnseenChats::~UnseenChats()
{
    Clear();
}

SourceClass UnseenChats::ClassOf(const BuddyRecord& peer) const
{
    return m_host.classify ? m_host.classify(peer) : SourceClass::kStranger;
}

UnseenChat* UnseenChats::Find(const std::string& key) const
{
    const auto found = m_records.find(key);
    return found != m_records.end() ? found->second.get() : nullptr;
}

UnseenChat* UnseenChats::FindOrAdd(const std::string& key, BuddyRecord* peer)
{
    if (UnseenChat* record = Find(key)) return record;
    if (peer == nullptr) return nullptr;
    const SourceLedger::Item item = ++m_lastItem;
    const SourceClass sourceClass = ClassOf(*peer);
    const SourceLedger::Admission admission = m_senders.Charge(item, peer->address, sourceClass);
    if (!admission.admitted) {
        m_bytes.CountDropped(peer->address);  // the message that came for the record
        TellDropped();
        return nullptr;
    }
    for (SourceLedger::Item evicted : admission.evicted)
        Evict(evicted);
    m_keyOfItem[item] = key;
    std::unique_ptr<UnseenChat>& record = m_records[key];
    record = std::make_unique<UnseenChat>(*this, key, peer, item);
    record->m_class = sourceClass;
    if (!admission.evicted.empty()) TellDropped();
    return record.get();
}

std::unique_ptr<UnseenChat> UnseenChats::Release(const std::string& key)
{
    const auto found = m_records.find(key);
    if (found == m_records.end()) return nullptr;
    std::unique_ptr<UnseenChat> record = std::move(found->second);
    m_records.erase(found);
    m_senders.Release(record->m_item);
    m_keyOfItem.erase(record->m_item);
    for (const KeptMessage& message : record->m_messages) {
        m_bytes.Release(message.item);
        m_keyOfItem.erase(message.item);
    }
    return record;
}

void UnseenChats::Clear()
{
    // Records go one by one, so that whoever watches them hears of each.
    while (!m_records.empty())
        Release(std::string(m_records.begin()->first));
}

SourceDrops UnseenChats::TakeDrops()
{
    // Records are told by the messages they held.
    m_senders.TakeDrops();
    return m_bytes.TakeDrops();
}

SourceLedger::Item UnseenChats::ChargeMessage(UnseenChat& record, std::size_t bytes)
{
    const DWORD address = record.m_peer->address;
    const SourceClass sourceClass = ClassOf(*record.m_peer);
    if (sourceClass != record.m_class) {
        record.m_class = sourceClass;
        m_senders.Reclass(record.m_item, sourceClass);
        for (const KeptMessage& kept : record.m_messages)
            m_bytes.Reclass(kept.item, sourceClass);
    }
    m_senders.Touch(record.m_item);

    const auto full = [&] {
        return record.m_messages.size() >= m_limits.messagesPerSender ||
               m_bytes.HeldBy(address) + bytes > m_limits.bytes.perAddress;
    };
    while (full() && DropOldestLater(record)) {
    }
    if (record.m_messages.size() >= m_limits.messagesPerSender) {
        ++record.m_droppedMessages;
        m_bytes.CountDropped(address);
        TellDropped();
        return 0;
    }
    const SourceLedger::Item item = ++m_lastItem;
    const SourceLedger::Admission admission = m_bytes.Charge(item, address, sourceClass, bytes);
    for (SourceLedger::Item evicted : admission.evicted)
        DropMessage(evicted);
    if (!admission.admitted) ++record.m_droppedMessages;
    if (!admission.admitted || !admission.evicted.empty()) TellDropped();
    return admission.admitted ? item : 0;
}

void UnseenChats::Keep(UnseenChat& record, KeptMessage message)
{
    m_keyOfItem[message.item] = record.m_key;
    message.settled = record.m_messages.size() < m_limits.messagesPerSender / 2 &&
                      m_bytes.HeldBy(record.m_peer->address) <= m_limits.bytes.perAddress / 2;
    record.m_messages.push_back(std::move(message));
}

bool UnseenChats::DropOldestLater(UnseenChat& record)
{
    const auto later = std::find_if(record.m_messages.begin(), record.m_messages.end(),
                                    [](const KeptMessage& kept) { return !kept.settled; });
    if (later == record.m_messages.end()) return false;
    m_bytes.Release(later->item);
    m_keyOfItem.erase(later->item);
    record.m_messages.erase(later);
    ++record.m_droppedMessages;
    m_bytes.CountDropped(record.m_peer->address);
    TellDropped();
    return true;
}

void UnseenChats::DropMessage(SourceLedger::Item message)
{
    const auto key = m_keyOfItem.find(message);
    if (key == m_keyOfItem.end()) return;
    UnseenChat* record = Find(key->second);
    m_keyOfItem.erase(key);
    if (record == nullptr) return;
    const auto kept = std::find_if(record->m_messages.begin(), record->m_messages.end(),
                                   [message](const KeptMessage& m) { return m.item == message; });
    if (kept == record->m_messages.end()) return;
    record->m_messages.erase(kept);
    ++record->m_droppedMessages;
}

void UnseenChats::Evict(SourceLedger::Item item)
{
    const auto key = m_keyOfItem.find(item);
    if (key == m_keyOfItem.end()) return;
    const std::unique_ptr<UnseenChat> record = Release(std::string(key->second));
    if (record != nullptr && !record->m_messages.empty())
        m_bytes.CountDropped(record->m_peer->address, static_cast<int>(record->m_messages.size()));
}

void UnseenChats::TellDropped() const
{
    if (m_host.dropped) m_host.dropped();
}
