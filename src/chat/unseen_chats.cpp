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

UnseenChat::UnseenChat(UnseenChats& owner, std::string key, BuddyRecord* peer)
    : m_owner(owner), m_key(std::move(key)), m_peer(peer)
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

void UnseenChat::Keep(KeptMessage message)
{
    m_messages.push_back(std::move(message));
    std::ptrdiff_t added = static_cast<std::ptrdiff_t>(m_messages.back().Bytes());
    int dropped = 0;
    // The oldest go first; the window tells how many when it opens.
    while (m_messages.size() > m_owner.Limits().messagesPerSender) {
        added -= static_cast<std::ptrdiff_t>(m_messages.front().Bytes());
        m_messages.pop_front();
        ++dropped;
    }
    m_droppedMessages += dropped;
    m_owner.OnKept(*this, added, dropped);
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
    if (packet == nullptr || !m_arriving) return FALSE;
    KeptMessage kept = std::move(*m_arriving);
    m_arriving.reset();
    const ReadableMessage text(*packet, m_engine.settings);
    kept.taken = TakeInReceivedMessage(*packet, text.Packet(), blockSpam, FALSE,
                                       {m_engine.settings, m_engine.hosts, m_engine.manager, m_peer});
    if (kept.taken.verdict != IntakeVerdict::kShown) return FALSE;
    kept.taken.sender = nullptr;  // the record may be gone when the window opens
    Keep(std::move(kept));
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
    if (m_lines.size() < kMaxNoticeLines) {
        m_lines.push_back({text, colour});
        m_owner.OnKept(*this, static_cast<std::ptrdiff_t>(sizeof(NoticeLine) + text.size()), 0);
    }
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

UnseenChats::UnseenChats(UnseenChatLimits limits) : m_limits(limits)
{
}

UnseenChats::~UnseenChats()
{
    Clear();
}

UnseenChat* UnseenChats::Find(const std::string& key) const
{
    const auto found = m_records.find(key);
    return found != m_records.end() ? found->second.record.get() : nullptr;
}

UnseenChat* UnseenChats::FindOrAdd(const std::string& key, BuddyRecord* peer)
{
    if (UnseenChat* record = Find(key)) return record;
    if (peer == nullptr) return nullptr;
    while (!m_records.empty() && m_records.size() >= m_limits.senders) EvictOldestBut(nullptr);
    m_order.push_back(key);
    Entry& entry = m_records[key];
    entry.record = std::make_unique<UnseenChat>(*this, key, peer);
    entry.order = std::prev(m_order.end());
    m_bytes += entry.record->Bytes();
    return entry.record.get();
}

std::unique_ptr<UnseenChat> UnseenChats::Release(const std::string& key)
{
    const auto found = m_records.find(key);
    if (found == m_records.end()) return nullptr;
    std::unique_ptr<UnseenChat> record = std::move(found->second.record);
    m_order.erase(found->second.order);
    m_records.erase(found);
    m_bytes -= std::min(m_bytes, record->Bytes());
    return record;
}

void UnseenChats::Clear()
{
    // Records go one by one, so that whoever watches them hears of each.
    while (!m_order.empty()) Release(m_order.front());
}

void UnseenChats::Touch(Entry& entry)
{
    m_order.splice(m_order.end(), m_order, entry.order);
}

void UnseenChats::OnKept(UnseenChat& record, std::ptrdiff_t bytesAdded, int messagesDropped)
{
    const auto found = m_records.find(record.Key());
    if (found == m_records.end()) return;
    Touch(found->second);
    m_bytes = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(m_bytes) + bytesAdded));
    if (messagesDropped > 0 && m_host.reportDropped) m_host.reportDropped(0, messagesDropped);
    while (m_bytes > m_limits.bytes && m_records.size() > 1) EvictOldestBut(&record);
}

void UnseenChats::EvictOldestBut(const UnseenChat* keep)
{
    for (const std::string& key : m_order) {
        UnseenChat* record = Find(key);
        if (record == keep) continue;
        // The messages the record had dropped itself were reported then.
        const int messages = static_cast<int>(record->Messages().size());
        Release(std::string(key));
        if (m_host.reportDropped) m_host.reportDropped(1, messages);
        return;
    }
}
