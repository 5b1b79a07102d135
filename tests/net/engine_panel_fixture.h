#pragma once
// A buddy panel whose network manager records every datagram instead of sending it, with its own
// settings and node pool, and whose hand-overs to later subsystems are recorded.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/msg_manager.h"
#include "net/node_list.h"
#include "net/packet.h"
#include "platform/async_select.h"
#include "platform/crypto_provider.h"
#include "support/panel_without_engine.h"
#include "support/recording_msg_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct RecordedNotice {
    std::string title, text;
    int icon, lifetime;
};

// The later subsystems' hand-overs, recorded by name.
class RecordingHandlers : public TransferHandler, public GroupHandler, public MediaHandler {
public:
    explicit RecordingHandlers(std::vector<std::string>& calls) : m_calls(calls) {}
    void OnGroupMessage(const MsgPacket*) override { m_calls.push_back("group message"); }
    void OnPeerRequest(const MsgPacket*) override { m_calls.push_back("peer request"); }
    void OnRecvPictureData(const MsgPacket*) override { m_calls.push_back("picture data"); }
    void OnRecvPictureAck(const MsgPacket*) override { m_calls.push_back("picture ack"); }
    void OnShareCommand(const MsgPacket*) override { m_calls.push_back("share"); }
    void ReplyFolderListing(const MsgPacket*, const char* body, int withFiles) override
    {
        m_calls.push_back("folder listing " + std::string(body) + " " + std::to_string(withFiles));
    }
    void OnRemoteRequest(const MsgPacket*) override { m_calls.push_back("remote"); }
    void OnGroupInvite(const MsgPacket*) override { m_calls.push_back("group invite"); }
    void OnGroupMemberJoined(const MsgPacket*) override { m_calls.push_back("member joined"); }
    void OnGroupMemberRemoved(const MsgPacket*) override { m_calls.push_back("member removed"); }
    void OnGroupMemberLeft(const MsgPacket*) override { m_calls.push_back("member left"); }
    void OnGroupInfo(const MsgPacket*) override { m_calls.push_back("group info"); }
    void OnGroupListSync(const MsgPacket*, BOOL query) override
    {
        m_calls.push_back(query ? "list sync query" : "list sync answer");
    }

private:
    std::vector<std::string>& m_calls;
};

class RecordingPanel : public PanelWithoutEngine {
public:
    RecordingPanel() { m_handlers = {&handlers, &handlers, &handlers}; }

    void AddNotice(const std::string& title, const std::string& text, BOOL, BOOL, const std::string&,
                   int icon, const std::string&, int, int, int lifetime) override
    {
        notices.push_back({title, text, icon, lifetime});
    }
    void FirePluginUserEvent(PluginUserEvent kind, const std::vector<std::string>& texts) override
    {
        pluginEvents.push_back({std::to_string(static_cast<int>(kind))});
        pluginEvents.back().insert(pluginEvents.back().end(), texts.begin(), texts.end());
    }
    int OnRecvMessage(const MsgPacket* packet) override
    {
        received.push_back(packet->command);
        return passMessagesOn ? CBuddyPanelDlg::OnRecvMessage(packet) : 1;
    }
    long FirePluginBeforeRecvMsg(const char* displayName, const char*, const char* groupName, const char*,
                                 const char*, const char* text, const char* fontTag, long* result) override
    {
        pluginMessages.push_back({displayName, groupName, text, fontTag});
        *result = pluginResult;
        return 0;
    }
    void PlayNotifySound(int which) override { sounds.push_back({which, m_strSoundFile}); }

    void OnVisibilityList(const MsgPacket*) override { calls.push_back("visibility list"); }

    std::vector<RecordedNotice> notices;
    std::vector<std::vector<std::string>> pluginEvents;
    std::vector<DWORD> received;
    std::vector<std::string> calls;
    RecordingHandlers handlers{calls};
    // The receive path: whether messages go on past the record, what the plug-ins saw and answer,
    // and the sounds started with the sound file set at the time.
    bool passMessagesOn = false;
    std::vector<std::vector<std::string>> pluginMessages;
    long pluginResult = 0;
    std::vector<std::pair<int, std::string>> sounds;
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
        // The entry that creating the window broadcast and the key pairs it set up are not the test's:
        // without keys the program announces no encryption.
        manager->sent.clear();
        panel->m_dwLastBroadcastTime = 0;
        for (KeySet* keys : {&settings.baseKeys, &settings.enhancedKeys}) {
            if (keys->privateKey != 0) CryptDestroyKey(keys->privateKey);
            if (keys->provider != 0) CryptReleaseContext(keys->provider, 0);
            *keys = KeySet();
        }
    }
    void TearDown() override
    {
        panel->DeleteAllBuddies();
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

    // Hands one datagram to the dispatcher as a read event of the socket would.
    void Deliver(const std::string& bytes, const char* fromDotted = "198.18.0.2")
    {
        manager->incoming.push_back({inet_addr(fromDotted), htons(2425), bytes});
        panel->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
    }

    // A datagram as a peer writes it: an extended header (level 4 unless given) or a plain one (0).
    static std::string Datagram(DWORD command, int level = 4, const std::string& mac = "AABBCCDDEEFF",
                                const std::string& body = "", long number = 1000)
    {
        const std::string head =
            level == 0 ? "1" : "1_qzh" + std::to_string(level) + "_0#128#" + mac + "#0#0#0#2.5a";
        return head + ":" + std::to_string(number) + ":peer:PEERHOST:" + std::to_string(command) + ":" +
               body + std::string(1, '\0');
    }

    // The buddy groups "我的好友" (index 0) and "同事" (index 1).
    void AddBuddyGroups()
    {
        settings.MemberGroups.resize(2);
        std::snprintf(settings.MemberGroups[0].name, sizeof settings.MemberGroups[0].name, "%s",
                      kMyFriendsGroup);
        std::snprintf(settings.MemberGroups[1].name, sizeof settings.MemberGroups[1].name, "%s", "同事");
        settings.groupNameIndex[kMyFriendsGroup] = "0";
        settings.groupNameIndex["同事"] = "1";
    }

    // A sent datagram parsed as a receiver would, with the given source.
    MsgPacket ParseSent(const SentDatagram& datagram, DWORD fromAddress, DWORD fromPort)
    {
        auto buffer = std::make_unique<RecvBuffer>();
        FillReceiveBuffer(datagram.bytes, fromAddress, fromPort, buffer.get());
        MsgPacket packet;
        EXPECT_TRUE(manager->ParsePacket(buffer.get(), &packet));
        return packet;
    }

    // The datagrams sent since the last call, parsed as received from this panel. The personal-text
    // request that the buddy views send to every newly seen extended peer is left out; the view tests
    // look at it.
    std::vector<std::pair<SentDatagram, MsgPacket>> TakeSent()
    {
        constexpr DWORD kGetPersonalText = 0x77;
        std::vector<std::pair<SentDatagram, MsgPacket>> result;
        for (const SentDatagram& datagram : manager->sent) {
            MsgPacket packet = ParseSent(datagram, manager->m_localAddress, manager->m_port);
            if ((packet.command & 0xFF) != kGetPersonalText) result.emplace_back(datagram, packet);
        }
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
        panel->m_pMsgManager = manager.get();
        panel->m_pSettings = &settings;
        panel->m_pNodePool = &pool;
        panel->m_nPort = 2425;
        panel->m_buddyList.EnableIndex(kNameIndex);
        panel->m_buddyList.EnableIndex(kAddressIndex);
    }
};
