#pragma once
// A buddy panel whose network manager records every datagram instead of sending it, with its own
// settings and node pool, and whose hand-overs to later subsystems are recorded.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/msg_manager.h"
#include "net/node_list.h"
#include "net/packet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct SentDatagram {
    DWORD address = 0;
    DWORD port = 0;
    std::string bytes;
};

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
    // The datagram parsed as a receiver would, with the given source.
    MsgPacket Parse(const SentDatagram& datagram, DWORD fromAddress, DWORD fromPort)
    {
        RecvBuffer buffer;
        buffer.from.sin_family = AF_INET;
        buffer.from.sin_addr.s_addr = fromAddress;
        buffer.from.sin_port = static_cast<in_port_t>(fromPort);
        buffer.count = static_cast<int>(datagram.bytes.size());
        std::memcpy(buffer.data, datagram.bytes.data(), datagram.bytes.size());
        MsgPacket packet;
        EXPECT_TRUE(ParsePacket(&buffer, &packet));
        return packet;
    }
    std::vector<SentDatagram> sent;
};

struct RecordedNotice {
    std::string title, text;
    int icon, lifetime;
};

class RecordingPanel : public CBuddyPanelDlg {
public:
    void AddNotice(const std::string& title, const std::string& text, BOOL, BOOL, const std::string&,
                   int icon, const std::string&, int, int, int lifetime) override
    {
        notices.push_back({title, text, icon, lifetime});
    }
    void FirePluginUserEvent(int kind, const std::vector<std::string>& texts) override
    {
        pluginEvents.push_back({std::to_string(kind)});
        pluginEvents.back().insert(pluginEvents.back().end(), texts.begin(), texts.end());
    }
    void OnRecvMessage(const MsgPacket* packet) override { received.push_back(packet->command); }

    std::vector<RecordedNotice> notices;
    std::vector<std::vector<std::string>> pluginEvents;
    std::vector<DWORD> received;
};

class EnginePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.ResetToDefaults();
        settings.InitAbsenceModes();
        settings.DELAYTIME_STR = 0;
        std::strcpy(settings.NICKNAMESTR_STR, "小张");
        std::strcpy(settings.GROUPNAMESTR_STR, "研发部");
        panel = std::make_unique<RecordingPanel>();
        ReplaceEngineObjects();
        panel->CreateWindowHandle();
        manager->sent.clear();
    }
    void TearDown() override
    {
        panel->DeleteAllBuddies();
        panel->DestroyWindow();
        // The objects are the fixture's; the panel must not free them.
        panel->m_pMsgManager = nullptr;
        panel->m_pSettings = nullptr;
        panel->m_pNodePool = nullptr;
        panel.reset();
    }

    // A packet from a peer as the dispatcher hands it over.
    MsgPacket PacketFrom(const char* user, const char* host, const char* dotted, DWORD command,
                         const char* body, const char* extension = nullptr, const char* mac = "AABBCCDDEE01",
                         int level = 4)
    {
        MsgPacket packet;
        std::strcpy(packet.userName, user);
        std::strcpy(packet.hostName, host);
        packet.address = inet_addr(dotted);
        packet.port = htons(2425);
        packet.protocolVersion = 1;
        packet.extensionLevel = level;
        packet.headIcon = 3;
        packet.status = 0x80;
        std::strcpy(packet.macText, mac);
        std::strcpy(packet.version, level != 0 ? "2.5a" : "");
        packet.command = command;
        std::strcpy(packet.data, body);
        packet.bodyLength = static_cast<LONG>(std::strlen(body));
        if (extension != nullptr) {
            packet.bodyLength += 1;
            std::strcpy(packet.data + packet.bodyLength, extension);
        }
        return packet;
    }

    // The datagrams sent since the last call, parsed as received from this panel.
    std::vector<std::pair<SentDatagram, MsgPacket>> TakeSent()
    {
        std::vector<std::pair<SentDatagram, MsgPacket>> result;
        for (const SentDatagram& datagram : manager->sent)
            result.emplace_back(datagram, manager->Parse(datagram, manager->m_localAddress, manager->m_port));
        manager->sent.clear();
        return result;
    }

    CSettings settings;
    std::unique_ptr<RecordingMsgManager> manager = std::make_unique<RecordingMsgManager>();
    CNodePool pool{kAnswerPoolNodes};
    std::unique_ptr<RecordingPanel> panel;

private:
    void ReplaceEngineObjects()
    {
        // Whatever the panel's constructor made is replaced by the fixture's recording objects.
        delete panel->m_pMsgManager;
        delete panel->m_pNodePool;
        delete panel->m_pSettings;
        panel->m_pMsgManager = manager.get();
        panel->m_pSettings = &settings;
        panel->m_pNodePool = &pool;
        panel->m_buddyList.EnableIndex(kNameIndex);
        panel->m_buddyList.EnableIndex(kAddressIndex);
    }
};
