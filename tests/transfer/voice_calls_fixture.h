/*
 * Sets up voice calls without a network peer or sound hardware. A test acts as the peer through
 * Receive, which passes a command straight to the engine's negotiations, and reads the answers
 * through Sent. Sound goes through the fake devices, whose test side stays in the fixture after
 * the devices themselves are moved into the calls object.
 */
#pragma once
// An engine with fake chat windows and a sound device, and voice calls over fake devices, registered as
// its voice handler, toward the peer kPeer, whose datagrams the engine records.
#include "fake_wave_devices.h"
#include "free_udp_ports.h"
#include "net/engine/remote_negotiation.h"
#include "support/chat_request_fakes.h"
#include "support/engine_fixture.h"
#include "transfer/voice_calls.h"

#include <cstdio>

constexpr const char* kPeer = "198.18.0.2";
constexpr const char* kOther = "198.18.0.3";

class VoiceCallsTest : public EngineFixture<ChatRecordingEngine> {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        SetSoundOutput(&sound);
        // Resends come after 20 ms and stop at a count of 2, so a test can wait for a request to
        // be given up.
        settings.RETRYMSEC_STR = 20;
        settings.RETRYMAX_STR = 2;
        const auto [listen, peer] = FreePortPair();
        calls = std::make_unique<CVoiceCalls>(VoiceCallsContextOf(*engine), std::move(devices.devices),
                                              VoicePorts{listen, peer});
        engine->Handlers().voice = calls.get();
        calls->onCallShown = [this] { ++shown; };
        for (const char* dotted : {kPeer, kOther}) Add(dotted, 4, 0);
    }
    // The engine holds a plain pointer to the calls, so it is cleared before they are destroyed,
    // and both happen while the engine still exists. The sound output is a member too and is unset
    // for the same reason.
    void TearDown() override
    {
        engine->Handlers().voice = nullptr;
        calls.reset();
        SetSoundOutput(nullptr);
        EngineFixture::TearDown();
    }
    BuddyRecord* Add(const char* dotted, int level, DWORD status)
    {
        MsgPacket packet = PacketFrom("peer", dotted, dotted, 0x03, "");
        packet.extensionLevel = level;
        char mac[16];
        // The last octet of the host's address ends the MAC text, 02 for kPeer and 03 for kOther,
        // so hosts added by a test stay distinct.
        std::snprintf(mac, sizeof mac, "AABBCCDDEE%02X", static_cast<unsigned>(ntohl(packet.address) & 0xFF));
        engine->AddOrUpdateBuddy(&packet, 0x03, dotted, "", level, 0, 0, mac, 0, 0, "2.5a");
        BuddyRecord* buddy = engine->Hosts().FindByAddress(&packet);
        buddy->status = status;
        return buddy;
    }
    BuddyRecord* Buddy(const char* dotted)
    {
        HostId host;
        host.address = inet_addr(dotted);
        host.port = htons(2425);
        return engine->Hosts().FindByAddress(&host);
    }
    void Receive(const char* from, DWORD command)
    {
        const MsgPacket packet = PacketFrom("peer", from, from, command, "");
        engine->Negotiations().OnRequest(&packet);
    }
    // Returns the low byte of each command sent since the last call, then empties the record. A
    // datagram to a host other than kPeer fails the test.
    std::vector<DWORD> Sent()
    {
        std::vector<DWORD> commands;
        for (const SentDatagram& datagram : manager->sent) {
            EXPECT_EQ(datagram.address, inet_addr(kPeer));
            commands.push_back(ParseSent(datagram, 0, 0).command & 0xFF);
        }
        manager->sent.clear();
        return commands;
    }
    FakeChatEndpoint& Chat() { return engine->chats[inet_addr(kPeer)]; }

    FakeSoundDevice sound;
    FakeDevices devices;
    std::unique_ptr<CVoiceCalls> calls;
    int shown = 0;
};

