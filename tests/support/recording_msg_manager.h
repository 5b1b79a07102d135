#pragma once
// A network message manager that records every datagram instead of sending it and hands out queued
// datagrams as if the socket had received them: the engine runs without a network. Used by the
// engine's tests, its fuzz target and its benchmark.
#include "net/msg_manager.h"
#include "net/packet.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

struct SentDatagram {
    DWORD address = 0;
    DWORD port = 0;
    std::string bytes;
};

// Lays bytes into a receive buffer as the socket would: cut to what a receiver takes, NUL-ended.
inline void FillReceiveBuffer(const std::string& bytes, DWORD fromAddress, DWORD fromPort, RecvBuffer* buffer)
{
    const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(kMaxDatagram));
    buffer->from.sin_family = AF_INET;
    buffer->from.sin_addr.s_addr = fromAddress;
    buffer->from.sin_port = static_cast<in_port_t>(fromPort);
    buffer->count = static_cast<int>(count);
    std::memcpy(buffer->data, bytes.data(), count);
    buffer->data[count] = '\0';
}

class RecordingMsgManager : public CMsgManager {
public:
    RecordingMsgManager() : CMsgManager(inet_addr("127.0.0.1"), 0, nullptr)
    {
        std::strcpy(m_userName, "me");
        std::strcpy(m_hostName, "MYPC");
        std::strcpy(m_macText, "0011223344AA");
        m_localAddress = inet_addr("198.18.0.1");
        m_port = htons(2425);
    }
    BOOL SendDatagram(DWORD address, DWORD port, const char* data, int length) override
    {
        sent.push_back({address, port, std::string(data, length)});
        return TRUE;
    }
    // Hands out the queued datagrams, oldest first, as the socket would.
    BOOL ReceiveDatagram(RecvBuffer* buffer) override
    {
        if (incoming.empty()) return FALSE;
        FillReceiveBuffer(incoming.front().bytes, incoming.front().address, incoming.front().port, buffer);
        incoming.pop_front();
        return TRUE;
    }

    std::vector<SentDatagram> sent;
    std::deque<SentDatagram> incoming;  // address and port are the source
};
