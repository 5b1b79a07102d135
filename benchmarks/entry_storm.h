#pragma once
// An entry storm for the benchmarks: the entries of a crowd of hosts, each from its own address, taken
// in through an engine's receive path (parse, filter, dispatch, host list and whatever the engine's
// port does with new buddies), then the delayed answers sent.
#include "common/settings.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine_timers.h"
#include "net/node_list.h"
#include "platform/async_select.h"
#include "support/recording_msg_manager.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>

inline constexpr int kCrowd = 5000;

// The settings, recording manager and pool that an engine without its own objects runs on.
struct StormRig {
    explicit StormRig(CMsgEngine& engine)
    {
        settings.ResetToDefaults();
        settings.InitAbsenceModes();
        engine.SetSettings(&settings);
        engine.SetManager(&manager);
        engine.SetNodePool(&pool);
        engine.SetMessengerPort(2425);
        engine.Hosts().EnableIndex(kNameIndex);
        engine.Hosts().EnableIndex(kAddressIndex);
        engine.CreateWindowHandle();
        // Every entry is taken as once the views are live after start-up.
        engine.SetIdentityPassDone(true);
        manager.sent.clear();
    }

    CSettings settings{0, 0};
    RecordingMsgManager manager;
    CNodePool pool{kAnswerPoolNodes};
};

// The entry of host number i, announcing that group, from an address and port (network order).
inline SentDatagram CrowdEntry(int i, bool withMac, const std::string& group, DWORD address, DWORD port)
{
    char datagram[200];
    char mac[16];
    std::snprintf(mac, sizeof mac, "02AA%08X", i);
    const std::string head = withMac ? std::string("1_qzh4_3#128#") + mac + "#0#0#0#2.5a" : "1";
    const int length =
        std::snprintf(datagram, sizeof datagram, "%s:%d:u%d:h%d:1:nick%d", head.c_str(), i + 1, i, i, i);
    return {address, port, std::string(datagram, length) + '\0' + group + '\0'};
}

// The address of host number i of a crowd: 198.19.0.0/16 and on.
inline DWORD CrowdAddress(int i)
{
    return htonl((198u << 24) | (19u << 16) | static_cast<DWORD>(i + 1));
}

// Each host announces the group "group", or with groups > 1 one of that many ("group<i mod groups>").
inline std::deque<SentDatagram> CrowdEntries(int count, bool withMac, int groups = 1)
{
    std::deque<SentDatagram> entries;
    for (int i = 0; i < count; ++i) {
        const std::string group = groups > 1 ? "group" + std::to_string(i % groups) : std::string("group");
        entries.push_back(CrowdEntry(i, withMac, group, CrowdAddress(i), htons(2425)));
    }
    return entries;
}

// Hands every queued datagram to the engine as the socket's read events would, until none waits
// there or in the engine.
inline void TakeInQueued(CMsgEngine& engine, StormRig& rig)
{
    while (!rig.manager.incoming.empty() || engine.DatagramsWait())
        engine.OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
}

// Takes in the storm and prints the time and what was listed and answered.
inline void RunEntryStorm(CMsgEngine& engine, StormRig& rig, bool withMac, const char* where, int groups = 1)
{
    rig.manager.incoming = CrowdEntries(kCrowd, withMac, groups);
    const auto start = std::chrono::steady_clock::now();
    TakeInQueued(engine, rig);
    engine.OnTimer(kEntryAnswerTimer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string name = std::string(withMac ? "5000 hosts, extended headers"
                                                 : "5000 hosts, plain headers (identity by ARP)") +
                             where;
    std::printf("entry storm  %-60s %10.1f ms  (%.0f entries/s, %d listed, %zu answers)\n", name.c_str(),
                seconds * 1000, kCrowd / seconds, engine.Hosts().GetCount(), rig.manager.sent.size());
}
