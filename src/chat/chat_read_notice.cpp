// Read notices of sealed messages: the peer learns that the user opened them once the user interacts
// with the window.
#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"

#include <cstdio>
#include <vector>

void CChatDlg::RememberSealedMessage(const MsgPacket& packet)
{
    if ((packet.command & kOptionSealed) == 0) return;
    m_sealedPacketNos.push_back(static_cast<DWORD>(packet.packetNumber));
    m_sealedCommands.push_back(packet.command);
}

void CChatDlg::SendReadNotice()
{
    if (m_pSettings != nullptr && m_pSettings->SendOpenMsg == 0) {
        m_sealedPacketNos.clear();
        m_sealedCommands.clear();
        return;
    }
    if (m_sealedPacketNos.empty() || m_pMsgManager == nullptr || m_peers.empty()) return;
    const BuddyRecord* peer = m_peers.front();
    // A full-size buffer: the header alone, with long user and host names, may not fit a small one.
    std::vector<char> datagram(kMaxPacketSize);
    for (std::size_t i = 0; i < m_sealedPacketNos.size(); ++i) {
        char body[16];
        std::snprintf(body, sizeof body, "%ld", static_cast<long>(static_cast<LONG>(m_sealedPacketNos[i])));
        const DWORD command = kCommandReadMessage | (m_sealedCommands[i] & kOptionReadCheck);
        m_pMsgManager->BuildPacket(datagram.data(), static_cast<long>(m_pMsgManager->NextPacketNumber()),
                                   command, body, nullptr, nullptr, 0, 0);
        m_pMsgManager->SendRawText(peer->address, peer->port, datagram.data());
    }
    m_sealedPacketNos.clear();
    m_sealedCommands.clear();
}
