// Serving and reading host lists (0x11 to 0x13) while an entry broadcast waits for them. Lists go
// only to hosts that take part in the exchange (host_list_peers.h), and a list read is only a lead:
// the hosts it names that are not known yet are asked themselves, and what a host announces about
// itself is all that lists it.
#include "common/date_time_text.h"
#include "common/settings.h"
#include "net/engine/host_list_peers.h"
#include "net/engine/host_list_text.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine_timers.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet_texts.h"
#include "platform/clock.h"
#include "platform/net_interfaces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

void CMsgEngine::OnOkGetList(const MsgPacket* packet)
{
    if (m_dwLastBroadcastTime != 0 && m_pMsgManager != nullptr && m_hostListPeers->Ask(*packet, GetTickCount()))
        m_pMsgManager->SendTo(packet, kCommandGetList, nullptr, nullptr, 0, 0);
}

void CMsgEngine::OnGetList(const MsgPacket* packet)
{
    const int start = std::max(std::atoi(PacketBodyText(*packet).c_str()), 0);
    if (m_hostListPeers->MayServe(*packet, start, GetLocalUnixTime())) SendHostList(packet);
}

void CMsgEngine::OnAnsList(const MsgPacket* packet)
{
    if (m_dwLastBroadcastTime != 0 && m_hostListPeers->WasAsked(*packet, GetTickCount())) ReceiveHostList(packet);
}

void CMsgEngine::SendHostList(const MsgPacket* packet)
{
    if (m_pMsgManager == nullptr) return;
    int nextStart = 0;
    const std::string text = BuildHostListText(m_buddyList, std::atoi(PacketBodyText(*packet).c_str()), &nextStart);
    m_hostListPeers->Served(*packet, nextStart);
    m_pMsgManager->SendTo(packet, kCommandAnsList, text.c_str(), nullptr, 0, 0);
}

void CMsgEngine::ReceiveHostList(const MsgPacket* packet)
{
    HostListAnswer answer;
    if (!ParseHostListText(PacketBodyText(*packet).c_str(), answer)) return;
    const std::vector<NetInterface> interfaces = ListNetInterfaces();
    for (const HostListLine& line : answer.lines) {
        HostId host;
        std::memcpy(host.userName, line.userName, sizeof host.userName);
        std::memcpy(host.hostName, line.hostName, sizeof host.hostName);
        host.address = line.address;
        host.port = line.port;
        if (IsSubnetNetworkOrBroadcast(host.address, interfaces) ||
            (m_pSettings != nullptr && m_pSettings->broadcastAddresses.count(host.address) != 0))
            continue;
        if (m_buddyList.Find(kNameIndex, &host) != nullptr || m_buddyList.FindByAddress(&host) != nullptr)
            continue;
        // What one host says of others is only a lead: each named host gets this side's entry and is
        // listed when it answers for itself, as a host that was never named would be.
        if (!m_hostListPeers->MayCheckListedHost()) break;
        SendPresenceTo(&host, kCommandBrEntry);
    }

    if (answer.nextStart == 0 && answer.linesRead >= answer.count) {
        m_dwLastBroadcastTime = 0;
        m_hostListPeers->CloseRequests();
        if (m_pSettings != nullptr && m_pSettings->LISTGET_STR != 0) BroadcastCommand(kCommandBrEntry);
        return;
    }
    if (m_pMsgManager == nullptr) return;
    const int rest = std::abs(answer.nextStart - answer.count + answer.linesRead);
    m_pMsgManager->SendTo(packet, kCommandGetList, std::to_string(rest).c_str(), nullptr, 0, 0);
    if (m_pSettings != nullptr &&
        SetTimer(kListRequestTimer, static_cast<UINT>(m_pSettings->LISTGETMSEC_STR)) != 0)
        m_nListTimer = kListRequestTimer;
}
