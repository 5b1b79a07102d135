#pragma once
// Another machine's network manager for the group tests: what it sends is parsed as the local
// machine receives it, and what the local machine sent is read back as "command destination body".
#include "groups/group_packet.h"
#include "net/packet.h"
#include "support/recording_msg_manager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

inline std::unique_ptr<MsgPacket> ParseAsReceived(const SentDatagram& datagram, DWORD fromAddress, DWORD fromPort)
{
    auto buffer = std::make_unique<RecvBuffer>();
    FillReceiveBuffer(datagram.bytes, fromAddress, fromPort, buffer.get());
    auto packet = std::make_unique<MsgPacket>();
    EXPECT_TRUE(ParseDatagram(*buffer, packet.get()));
    return packet;
}

class PeerManager : public RecordingMsgManager {
public:
    PeerManager(const char* memberKey, const char* dotted)
    {
        std::strcpy(m_macText, memberKey);
        m_localAddress = inet_addr(dotted);
    }
    std::unique_ptr<MsgPacket> LastAsReceived() { return ParseAsReceived(sent.back(), m_localAddress, m_port); }
    // One group command as the local machine receives it from this peer.
    std::unique_ptr<MsgPacket> Send(DWORD command, const std::string& body, const GroupRecord* record = nullptr)
    {
        GroupPacket(*this, command, body, record).SendToHost(0, 0);
        return LastAsReceived();
    }
};

// What manager sent, each as "<command hex> <destination> <deciphered body>", and forgotten.
inline std::vector<std::string> TakeSentGroupPackets(RecordingMsgManager& manager)
{
    std::vector<std::string> lines;
    for (const SentDatagram& datagram : manager.sent) {
        const std::unique_ptr<MsgPacket> packet = ParseAsReceived(datagram, manager.m_localAddress, manager.m_port);
        std::string plain;
        if (!DecipherGroupBody(manager, *packet, &plain)) plain = "?";
        char head[64];
        in_addr to{datagram.address};
        std::snprintf(head, sizeof head, "%x %s:%u ", packet->command, inet_ntoa(to), ntohs(datagram.port));
        lines.push_back(head + plain);
    }
    manager.sent.clear();
    return lines;
}
