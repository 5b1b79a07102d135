// Speed figures of the protocol engine, printed one line per measurement. Each section is one
// function in the table at the end; add a section there.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/engine_timers.h"
#include "net/node_list.h"
#include "net/packet.h"
#include "platform/async_select.h"
#include "support/panel_without_engine.h"
#include "support/recording_msg_manager.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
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
    auto packet = std::make_unique<MsgPacket>();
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
                *packet = MsgPacket();  // the receiver clears its record for every datagram
                checksum += ParseDatagram(*buffer, packet.get()) ? packet->bodyLength : -1;
            }
            elapsed = Clock::now() - start;
        }
        const double seconds = std::chrono::duration<double>(elapsed).count();
        std::printf("build+parse  %-50s %10.0f packets/s  (%ld packets, checksum %ld)\n", typical.name,
                    count / seconds, count, checksum);
    }
}

// The entries of a crowd of hosts, each from its own address, as the socket hands them over.
std::deque<SentDatagram> CrowdEntries(int count, bool withMac)
{
    std::deque<SentDatagram> entries;
    for (int i = 0; i < count; ++i) {
        char datagram[200];
        char mac[16];
        std::snprintf(mac, sizeof mac, "02AA%08X", i);
        const std::string head = withMac ? std::string("1_qzh4_3#128#") + mac + "#0#0#0#2.5a" : "1";
        const int length =
            std::snprintf(datagram, sizeof datagram, "%s:%d:u%d:h%d:1:nick%d", head.c_str(), i + 1, i, i, i);
        const std::string bytes = std::string(datagram, length) + '\0' + "group" + '\0';
        const DWORD address = htonl((198u << 24) | (19u << 16) | static_cast<DWORD>(i + 1));
        entries.push_back({address, htons(2425), bytes});
    }
    return entries;
}

// Takes in an entry storm through the receive path (parse, filter, dispatch, host list and buddy tree),
// then sends the delayed answers, and reports the time and what was listed and answered.
void EntryStorm()
{
    constexpr int kCrowd = 5000;
    for (const bool withMac : {true, false}) {
        CSettings settings(0, 0);
        settings.ResetToDefaults();
        settings.InitAbsenceModes();
        RecordingMsgManager manager;
        CNodePool pool(kAnswerPoolNodes);
        PanelWithoutEngine panel;
        panel.m_pSettings = &settings;
        panel.m_pMsgManager = &manager;
        panel.m_pNodePool = &pool;
        panel.m_nPort = 2425;
        panel.m_buddyList.EnableIndex(kNameIndex);
        panel.m_buddyList.EnableIndex(kAddressIndex);
        panel.CreateWindowHandle();
        // Every entry reaches the buddy tree, as once the view is live after start-up.
        panel.CreateViews();
        panel.m_bIdentityPass = 1;
        panel.m_bViewFilled = 1;
        manager.sent.clear();
        manager.incoming = CrowdEntries(kCrowd, withMac);

        const auto start = Clock::now();
        while (!manager.incoming.empty())
            panel.OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
        panel.OnTimer(kEntryAnswerTimer);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        std::printf("entry storm  %-50s %10.1f ms  (%.0f entries/s, %d listed, %zu answers)\n",
                    withMac ? "5000 hosts, extended headers" : "5000 hosts, plain headers (identity by ARP)",
                    seconds * 1000, kCrowd / seconds, panel.m_buddyList.GetCount(), manager.sent.size());
        const auto rebuildStart = Clock::now();
        panel.SwitchViewStyle();
        const double rebuild = std::chrono::duration<double>(Clock::now() - rebuildStart).count();
        std::printf("view rebuild %-50s %10.1f ms  (%zu rows)\n", "5000 hosts into the buddy tree",
                    rebuild * 1000, panel.DescribeBuddyView().size());
        panel.DeleteAllBuddies();
    }
}

struct Section {
    const char* name;
    std::function<void()> run;
};

}  // namespace

int main(int argc, char** argv)
{
    // The buddy panel is a widget; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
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
