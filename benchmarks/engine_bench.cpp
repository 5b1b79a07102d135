// Speed figures of the protocol engine, without windows, printed one line per measurement. Each
// section is one function in the table at the end; add a section there.
#include "entry_storm.h"
#include "net/engine/host_list_bounds.h"
#include "net/engine/received_packet_records.h"
#include "net/packet.h"
#include "support/engine_without_windows.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kEntryCommand = 0x1;
constexpr DWORD kMessageCommand = 0x20;

// One kind of datagram as the program sends it.
struct TypicalPacket {
    const char* name;
    DWORD command;
    std::string body;
    int binaryLength;
    std::string extension;
    int extensionLength;  // for raw extensions
};

std::vector<TypicalPacket> TypicalPackets()
{
    std::string chunk(512, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 13);
    std::string message;
    for (int line = 0; line < 4; ++line)
        message += "A line of a typical chat message, with some words in it.\r\n";
    return {
        {"entry (name and group)", kEntryCommand, "alice", 0, "Sales", 0},
        {"chat message (4 lines)", kMessageCommand, message, 0, "", 0},
        {"picture chunk (512 B raw + 616 B raw extension)", IPMSG_FILEATTACHOPT | 0x60, chunk, 512,
         std::string(616, 'g'), 616},
        {"long message (8 KiB)", kMessageCommand, std::string(8192, 'x'), 0, "", 0},
    };
}

PacketHeader OwnHeader(const TypicalPacket& packet, long number)
{
    PacketHeader header;
    header.headIcon = 3;
    header.status = 128;
    header.macText = "001122AABBCC";
    header.binaryLength = packet.binaryLength;
    header.packetNumber = number;
    header.userName = "alice";
    header.hostName = "PC-01";
    header.command = packet.command;
    return header;
}

// Builds and parses each typical packet for about a second and reports packets per second.
void BuildAndParse()
{
    auto buffer = std::make_unique<RecvBuffer>();
    ReceivedPacketRecords records;  // as the engine takes and gives back its records
    for (const TypicalPacket& typical : TypicalPackets()) {
        const char* extension = typical.extension.empty() ? nullptr : typical.extension.c_str();
        long count = 0;
        long checksum = 0;
        const auto start = Clock::now();
        auto elapsed = Clock::duration::zero();
        while (elapsed < std::chrono::seconds(1)) {
            for (int i = 0; i < 1000; ++i, ++count) {
                const int length = BuildDatagram(buffer->data, OwnHeader(typical, count), typical.body.data(),
                                                 extension, typical.extensionLength);
                buffer->count = std::min(length, kMaxReceivedPacket);
                std::unique_ptr<MsgPacket> packet = records.Take();
                checksum += ParseDatagram(*buffer, packet.get()) ? packet->bodyLength : -1;
                records.Give(std::move(packet));
            }
            elapsed = Clock::now() - start;
        }
        const double seconds = std::chrono::duration<double>(elapsed).count();
        std::printf("build+parse  %-50s %10.0f packets/s  (%ld packets, checksum %ld)\n", typical.name,
                    count / seconds, count, checksum);
    }
}

// An entry storm through the engine alone: no windows take the new buddies.
void EntryStorm()
{
    for (const bool withMac : {true, false}) {
        EngineWithoutWindows engine;
        StormRig rig(engine);
        RunEntryStorm(engine, rig, withMac, "");
        engine.DeleteAllBuddies();
    }
}

// Newcomers against a full host list: 50 colleagues listed first and silent since, the list filled
// by 2,500 addresses on 8 ports each, then 20,000 more entries on new ports and addresses. Each
// newcomer should cost what one costs in an empty list, not a walk over the list.
void FullHostList()
{
    EngineWithoutWindows engine;
    StormRig rig(engine);
    // Host i of a part sends from address number addressBase + i mod addresses, on a port of its own.
    const auto take = [&](int first, int count, int addressBase, int addresses, int portBase) {
        for (int i = 0; i < count; ++i)
            rig.manager.incoming.push_back(CrowdEntry(first + i, true, "group",
                                                      CrowdAddress(addressBase + i % addresses),
                                                      htons(static_cast<u_short>(portBase + i / addresses))));
        const auto start = std::chrono::steady_clock::now();
        TakeInQueued(engine, rig);
        engine.OnTimer(kEntryAnswerTimer);
        rig.manager.sent.clear();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double colleagues = take(0, 50, 0, 50, 2425);
    const double filling = take(50, 20000, 100, 2500, 3000);
    const std::uint64_t work = engine.HostRoom().Ledger().Work();
    const double newcomers = take(20050, 20000, 3000, 5000, 4000);
    int stayed = 0;
    for (int i = 0; i < 50; ++i) {
        HostId colleague;
        colleague.address = CrowdAddress(i);
        colleague.port = htons(2425);
        stayed += engine.Hosts().FindByAddress(&colleague) != nullptr;
    }
    std::printf(
        "full list    %-60s %10.1f us per entry  (%d listed, %d of 50 colleagues, %.1f ledger steps "
        "per entry)\n",
        "20,000 newcomers against 10,000 listed", newcomers * 1e6 / 20000, engine.Hosts().GetCount(),
        stayed, static_cast<double>(engine.HostRoom().Ledger().Work() - work) / 20000);
    std::printf("full list    %-60s %10.1f us per entry\n", "filling it from 2,500 addresses x 8 ports",
                filling * 1e6 / 20000);
    std::printf("full list    %-60s %10.1f us per entry\n", "the 50 colleagues into an empty list",
                colleagues * 1e6 / 50);
    engine.DeleteAllBuddies();
}

struct Section {
    const char* name;
    std::function<void()> run;
};

}  // namespace

int main(int argc, char** argv)
{
    // The engine's window posts through Qt's event queue.
    QCoreApplication application(argc, argv);
    const Section sections[] = {
        {"datagram build and parse", BuildAndParse},
        {"entry storm", EntryStorm},
        {"newcomers against a full host list", FullHostList},
    };
    for (const Section& section : sections) {
        std::printf("== %s\n", section.name);
        section.run();
    }
    return 0;
}
