/*
 * Turns one group command into a cipher that can go to any number of recipients, and takes a
 * received one apart again into its text and its attached record. Enciphering happens once, in the
 * constructor, so the send methods only read the finished result. Each way of sending ends in
 * SendToHost, which drops a packet whose cipher is empty. The two free functions mirror the
 * constructor on the receiving side and report failure by their return value.
 */
#include "groups/group_packet.h"

#include "common/settings.h"
#include "groups/group_wire.h"
#include "net/msg_manager.h"
#include "net/packet.h"

#include <cstring>

namespace {

constexpr DWORD kLimitedBroadcast = 0xFFFFFFFF;

}  // namespace

GroupPacket::GroupPacket(CMsgManager& manager, DWORD command, const std::string& plainBody,
                         const GroupRecord* record)
    : m_manager(manager), m_command(command), m_withRecord(record != nullptr)
{
    // The record is copied, so the caller's may change or go after construction. The command bit
    // is set in the same step, so bit and extension agree.
    if (record != nullptr) {
        m_record = *record;
        m_command |= kGroupRecordAttached;
    }
    // The text goes with its NUL.
    const int plainLength = static_cast<int>(plainBody.size()) + 1;
    std::vector<BYTE> cipher(kGroupTextRoom);
    const int length = manager.EncryptGroupText(reinterpret_cast<const BYTE*>(plainBody.c_str()), plainLength,
                                                cipher.data(), kGroupTextRoom, nullptr, 0);
    // A failure returns before m_cipher is assigned; its emptiness is what IsReady reports.
    if (length <= 0) return;
    cipher.resize(static_cast<std::size_t>(length));
    m_cipher = std::move(cipher);
}

void GroupPacket::SendToHost(DWORD address, DWORD port) const
{
    if (!IsReady()) return;
    m_manager.SendToAddr(address, port, m_command, m_cipher.data(),
                         m_withRecord ? reinterpret_cast<const char*>(&m_record) : nullptr,
                         m_withRecord ? static_cast<int>(sizeof m_record) : 0, static_cast<int>(m_cipher.size()));
}

void GroupPacket::SendToMulticast() const
{
    const LocalIdentity own = m_manager.Identity();
    SendToHost(own.groupAddress, own.port);
}

void GroupPacket::SendToAnnouncementTargets(const CSettings& settings) const
{
    // No duplicates are removed: a host that is in more than one of these sets is sent the command
    // once for each.
    SendToMulticast();
    const DWORD messengerPort = m_manager.Identity().port;
    for (const BroadcastNode& node : settings.broadcastNodes)
        SendToHost(node.address, messengerPort);
    for (const DialUpHost& host : settings.dialUpHosts)
        SendToHost(host.address, host.port);
}

void GroupPacket::SendToLimitedBroadcast() const
{
    SendToHost(kLimitedBroadcast, m_manager.Identity().port);
}

void GroupPacket::SendToMembers(const std::vector<GroupMember>& members) const
{
    for (const GroupMember& member : members)
        SendToHost(member.address, member.port);
}

BOOL DecipherGroupBody(CMsgManager& manager, const MsgPacket& packet, std::string* plain)
{
    // A binary body is followed by its NUL, and by one more byte when a raw extension comes behind.
    const int rawLength = packet.bodyLength - 1 - (packet.extensionLength > 0 ? 1 : 0);
    // Of a 34-byte body with an extension, 34 - 1 - 1 = 32 bytes are cipher; without one, 33.
    if (rawLength <= 0 || rawLength > kGroupTextRoom) return FALSE;
    // The key may fill its field with no NUL behind it, hence the bounded length.
    const std::size_t keyLength = strnlen(packet.macText, sizeof packet.macText);
    if (keyLength == 0) return FALSE;  // no member key, nothing to decipher with
    std::vector<BYTE> text(kGroupTextRoom);
    const int length = manager.DecryptGroupText(reinterpret_cast<const BYTE*>(packet.data), rawLength, text.data(),
                                                kGroupTextRoom, reinterpret_cast<const BYTE*>(packet.macText),
                                                static_cast<int>(keyLength));
    if (length <= 0) return FALSE;
    const char* start = reinterpret_cast<const char*>(text.data());
    // Bounded by the deciphered length, in case the text holds no NUL.
    plain->assign(start, strnlen(start, static_cast<std::size_t>(length)));
    return TRUE;
}

BOOL ReadAttachedRecord(const MsgPacket& packet, GroupRecord* record)
{
    if (packet.extensionLength != static_cast<LONG>(sizeof(GroupRecord))) return FALSE;
    // The record starts right behind the body, so both lengths are tested before the copy.
    if (packet.bodyLength < 0 || packet.bodyLength + packet.extensionLength > kMaxPacketSize) return FALSE;
    std::memcpy(record, packet.data + packet.bodyLength, sizeof(GroupRecord));
    return TRUE;
}
