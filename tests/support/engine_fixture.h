#pragma once
// An engine whose network manager records every datagram instead of sending it, with its own settings
// and node pool, and whose hand-overs are recorded (support/recording_engine.h). Engine is the
// recording engine: RecordingEngine without windows, or one over the buddy panel.
#include "common/settings.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/node_list.h"
#include "net/packet.h"
#include "platform/async_select.h"
#include "platform/crypto_provider.h"
#include "support/recording_engine.h"
#include "support/recording_msg_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <arpa/inet.h>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

template <class Engine>
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.ResetToDefaults();
        settings.InitAbsenceModes();
        settings.DELAYTIME_STR = 0;
        std::strcpy(settings.NICKNAMESTR_STR, "小张");
        std::strcpy(settings.GROUPNAMESTR_STR, "研发部");
        engine = MakeEngine();
        ReplaceEngineObjects();
        engine->CreateWindowHandle();
        // The entry that creating the window queued and the key pairs it set up are not the test's:
        // without keys the program announces no encryption.
        QCoreApplication::sendPostedEvents();
        manager->sent.clear();
        engine->SetLastBroadcastTime(0);
        for (KeySet* keys : {&settings.baseKeys, &settings.enhancedKeys}) {
            if (keys->privateKey != 0) CryptDestroyKey(keys->privateKey);
            if (keys->provider != 0) CryptReleaseContext(keys->provider, 0);
            *keys = KeySet();
        }
    }
    // A fixture whose engine is made over more than itself makes it here.
    virtual std::unique_ptr<Engine> MakeEngine() { return std::make_unique<Engine>(); }
    void TearDown() override
    {
        engine->DeleteAllBuddies();
        engine.reset();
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
        // Each packet its own number, as a peer's datagrams have: the same number again is a repetition.
        packet.packetNumber = ++m_lastPacketNumber;
        std::strcpy(packet.data, body);
        packet.bodyLength = static_cast<LONG>(std::strlen(body));
        if (extension != nullptr) {
            packet.bodyLength += 1;
            std::strcpy(packet.data + packet.bodyLength, extension);
        }
        return packet;
    }

    // Hands one datagram to the dispatcher as a read event of the socket would; the share walks it
    // asked for are answered.
    void Deliver(const std::string& bytes, const char* fromDotted = "198.18.0.2")
    {
        manager->incoming.push_back({inet_addr(fromDotted), htons(2425), bytes});
        engine->OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
        AnswerShareWalks();
    }

    // Waits for the share walks the engine handed to its worker and delivers the worker's posted
    // wakes, so that their answers go out as in the running program.
    void AnswerShareWalks()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (engine->ShareWalksHeld() > 0 && std::chrono::steady_clock::now() < until) {
            QCoreApplication::sendPostedEvents();
            if (engine->ShareWalksHeld() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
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

    // The datagrams sent since the last call, parsed as received from this engine. The personal-text
    // request that the buddy views send to every newly seen extended peer is left out; the view tests
    // look at it.
    std::vector<std::pair<SentDatagram, MsgPacket>> TakeSent()
    {
        std::vector<std::pair<SentDatagram, MsgPacket>> result;
        for (const SentDatagram& datagram : manager->sent) {
            MsgPacket packet = ParseSent(datagram, manager->m_localAddress, manager->m_port);
            if ((packet.command & 0xFF) != kCommandGetPersonalText) result.emplace_back(datagram, packet);
        }
        manager->sent.clear();
        return result;
    }

    CSettings settings;
    std::unique_ptr<RecordingMsgManager> manager = std::make_unique<RecordingMsgManager>();
    CNodePool pool{kAnswerPoolNodes};
    std::unique_ptr<Engine> engine;

private:
    long m_lastPacketNumber = 0;

    void ReplaceEngineObjects()
    {
        engine->SetManager(manager.get());
        engine->SetSettings(&settings);
        engine->SetNodePool(&pool);
        engine->SetMessengerPort(2425);
        engine->Hosts().EnableIndex(kNameIndex);
        engine->Hosts().EnableIndex(kAddressIndex);
    }
};

// The engine tests' fixture: an engine without windows.
using EngineTest = EngineFixture<RecordingEngine>;
