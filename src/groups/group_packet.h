#pragma once
// One group command on its way out: its body enciphered once with the local member key, then sent to
// each recipient set with a packet number of its own; and the deciphering of a received group body
// with the sender's member key.
#include "groups/group_record.h"
#include "net/message_commands.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class CMsgManager;
class CSettings;
struct MsgPacket;

class GroupPacket {
public:
    // The body is enciphered now; record, when given, travels as the extension (the command then
    // carries kGroupRecordAttached). IsReady is FALSE when the body was too long to encipher.
    GroupPacket(CMsgManager& manager, DWORD command, const std::string& plainBody,
                const GroupRecord* record = nullptr);
    BOOL IsReady() const { return !m_cipher.empty(); }

    void SendToHost(DWORD address, DWORD port) const;  // network order
    void SendToMulticast() const;
    // The multicast group, every address of the other-subnet list on the messenger port, then every
    // dial-up host on its own address and port.
    void SendToAnnouncementTargets(const CSettings& settings) const;
    void SendToLimitedBroadcast() const;
    void SendToMembers(const std::vector<GroupMember>& members) const;

private:
    CMsgManager& m_manager;
    DWORD m_command;
    std::vector<BYTE> m_cipher;
    GroupRecord m_record;
    bool m_withRecord;
};

// The plain text of a received group body, deciphered with the packet's member key and read up to
// its NUL; FALSE when it does not decipher.
BOOL DecipherGroupBody(CMsgManager& manager, const MsgPacket& packet, std::string* plain);

// The record a packet carries: exactly 616 bytes of extension, else FALSE.
BOOL ReadAttachedRecord(const MsgPacket& packet, GroupRecord* record);
