// Speed figures of the protocol engine, without windows, printed one line per measurement. Each
// section is one function in the table at the end; add a section there.
#include "entry_storm.h"
#include "net/packet.h"
#include "net/received_packet_records.h"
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
    };
    for (const Section& section : sections) {
        std::printf("== %s\n", section.name);
        section.run();
    }
    return 0;
}
