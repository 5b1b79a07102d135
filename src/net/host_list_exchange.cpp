// Serving and reading host lists (0x11 to 0x13) while an entry broadcast waits for them.
#include "common/settings.h"
#include "net/engine_timers.h"
#include "net/host_list_text.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

}  // namespace

// Asks for the list only while m_dwLastBroadcastTime is set. ReceiveHostList clears it once a list
// is complete, so later offers are ignored.
void CMsgEngine::OnOkGetList(const MsgPacket* packet)
{
    if (m_dwLastBroadcastTime != 0 && m_pMsgManager != nullptr)
        m_pMsgManager->SendTo(packet, kCommandGetList, nullptr, nullptr, 0, 0);
}

void CMsgEngine::OnGetList(const MsgPacket* packet)
{
    SendHostList(packet);
}

void CMsgEngine::OnAnsList(const MsgPacket* packet)
{
    if (m_dwLastBroadcastTime != 0) ReceiveHostList(packet);
}

void CMsgEngine::SendHostList(const MsgPacket* packet)
{
    if (m_pMsgManager == nullptr) return;
    // A body that does not begin with a number counts as 0.
    const std::string text = BuildHostListText(m_buddyList, std::atoi(PacketBodyText(*packet).c_str()));
    m_pMsgManager->SendTo(packet, kCommandAnsList, text.c_str(), nullptr, 0, 0);
}

void CMsgEngine::ReceiveHostList(const MsgPacket* packet)
{
    HostListAnswer answer;
    // An answer that cannot be parsed changes nothing, and the wait goes on.
    if (!ParseHostListText(PacketBodyText(*packet).c_str(), answer)) return;
    for (const HostListLine& line : answer.lines) {
        HostId host;
        // The sizes are those of the HostId fields, so the fields of the line must be at least as
        // large.
        std::memcpy(host.userName, line.userName, sizeof host.userName);
        std::memcpy(host.hostName, line.hostName, sizeof host.hostName);
        host.address = line.address;
        host.port = line.port;
        char macText[16] = {};
        AddOrUpdateBuddy(&host, line.optionBits | kCommandBrEntry, line.displayName, line.peerGroup, 0, 0, 0,
                         macText, 0, 0, "");
    }

    // Complete when no next start is given and the announced count was read. Clearing the time
    // first makes further answers to the old entry fall away in OnAnsList.
    if (answer.nextStart == 0 && answer.linesRead >= answer.count) {
        m_dwLastBroadcastTime = 0;
        if (m_pSettings != nullptr && m_pSettings->LISTGET_STR != 0) BroadcastCommand(kCommandBrEntry);
        return;
    }
    if (m_pMsgManager == nullptr) return;
    // When as many lines were read as announced, this is nextStart itself: 50 - 50 + 50 is 50.
    // With 48 of 50 read it is 48.
    const int rest = std::abs(answer.nextStart - answer.count + answer.linesRead);
    m_pMsgManager->SendTo(packet, kCommandGetList, std::to_string(rest).c_str(), nullptr, 0, 0);
    // The timer is noted only when SetTimer really started it.
    if (m_pSettings != nullptr &&
        SetTimer(kListRequestTimer, static_cast<UINT>(m_pSettings->LISTGETMSEC_STR)) != 0)
        m_nListTimer = kListRequestTimer;
}
