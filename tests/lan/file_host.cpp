// A test host for the simulated LAN that sends and receives files with the messenger's engine, as the
// windows will once they offer and fetch files:
//
//   tovik_file_host --offer <dotted address> <seconds> <path (UTF-8)>...
//       offers the paths to the peer in one message, repeated every second (a receiver started anew
//       still hears of it), and exits once the peer has fetched them all;
//   tovik_file_host --receive <dotted address> <seconds> <folder (UTF-8)>
//       waits for a message from the peer that offers files and receives every item into the folder;
//   tovik_file_host --receive-again <dotted address> <seconds> <folder (UTF-8)>
//       the same, but a receive that fails waits for the next offer instead of ending the program.
//
// Exit codes: 0 done; 2 bad arguments; 3 the peer was never listed; 4 an offer could not be made;
// 5 the peer did not fetch in time; 6 no offer arrived in time; 7 a receive failed.
#include "chat/chat_dlg.h"
#include "engine_host.h"
#include "listed_peer.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "net/packet.h"
#include "net/packet_texts.h"
#include "platform/text_encoding.h"
#include "transfer/file_receive_job.h"
#include "transfer/file_request.h"
#include "transfer/file_share_manager.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

enum ExitCode {
    kExitDone = 0,
    kExitBadArguments = 2,
    kExitPeerNotListed = 3,
    kExitOfferRefused = 4,
    kExitNotFetched = 5,
    kExitNoOffer = 6,
    kExitReceiveFailed = 7
};
constexpr int kPollMs = 50;
constexpr int kConnectSteps = 10;
constexpr int kIdleSteps = 30;
constexpr int kOfferRepeatMs = 1000;
constexpr DWORD kSendWithFiles = kCommandSendMsg | kOptionSendCheck | IPMSG_FILEATTACHOPT;

struct Offering {
    std::vector<char> datagram;
    int length = 0;
    DWORD address = 0;
    DWORD port = 0;
    QElapsedTimer sinceSent;
};

// Offers the paths once the peer is listed and repeats the offer until it has ended.
int PollOffer(CBuddyPanelDlg& panel, in_addr peerAddress, const std::vector<std::string>& paths,
              Offering& offering)
{
    CFileShareManager& shares = *panel.Engine().Shares();
    if (offering.length > 0) {
        if (shares.Shares().empty()) return kExitDone;
        if (offering.sinceSent.elapsed() >= kOfferRepeatMs) {
            panel.Engine().Manager()->SendDatagram(offering.address, offering.port, offering.datagram.data(),
                                                   offering.length);
            offering.sinceSent.restart();
        }
        return -1;
    }
    BuddyRecord* peer = ListedPeer(panel, peerAddress);
    if (peer == nullptr) return -1;
    // A host started again within the same second must not repeat the number of its last offer,
    // which the peer would drop as a duplicate: the offer takes a number from the millisecond clock.
    const auto packetNo = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff);
    std::string list;
    BuddyRecord* hosts[] = {peer};
    if (OfferFiles(shares, packetNo, paths, hosts, list) != static_cast<int>(paths.size())) return kExitOfferRefused;
    offering.datagram.assign(kMaxPacketSize, 0);
    panel.Engine().Manager()->BuildPacket(offering.datagram.data(), static_cast<long>(packetNo),
                                          kSendWithFiles, "files", list.c_str(), &offering.length,
                                          static_cast<int>(list.size()) + 1, 0);
    offering.address = peer->address;
    offering.port = peer->port;
    panel.Engine().Manager()->SendDatagram(offering.address, offering.port, offering.datagram.data(),
                                           offering.length);
    offering.sinceSent.start();
    return -1;
}

// Receives every offered item in turn on a thread of its own.
struct Receiving {
    std::vector<std::string> requests;
    std::vector<SharedFileRecord> items;
    DWORD address = 0;
    DWORD port = 0;
    std::string folder;
    std::atomic<bool> keepGoing{true};
    std::atomic<int> result{-1};
    std::thread thread;
    bool tried = false;  // an offer was taken; lastPacketNo names it
    DWORD lastPacketNo = 0;

    void Run()
    {
        for (std::size_t i = 0; i < items.size(); ++i) {
            FileReceiveJob job;
            job.bufferSize = ReceiveBufferFor(0x10000);  // the program's with the usual setting
            BeginReceive(job, items[i], folder);
            job.running = true;
            job.socket = OpenFileRequest(address, port, requests[i], keepGoing, kConnectSteps);
            if (job.socket == INVALID_SOCKET) {
                result = kExitReceiveFailed;
                return;
            }
            ReceiveItem(job, kIdleSteps, [](bool) {});
            CloseSocket(job.socket);
            if (job.state != kReceiveDone) {
                result = kExitReceiveFailed;
                return;
            }
        }
        result = kExitDone;
    }
};

int PollReceive(CMessengerApp& messenger, CBuddyPanelDlg& panel, in_addr peerAddress, Receiving& receiving,
                bool again)
{
    if (receiving.thread.joinable()) {
        if (receiving.result != kExitReceiveFailed || !again) return receiving.result;
        // The offer failed: forget it and wait for the next one.
        receiving.thread.join();
        receiving.items.clear();
        receiving.requests.clear();
        receiving.result = -1;
    }
    BuddyRecord* peer = ListedPeer(panel, peerAddress);
    CChatDlg* chat = peer != nullptr ? messenger.OpenChatWindow(peer, ChatShowMode::kFindOnly) : nullptr;
    if (chat == nullptr || (chat->m_recvPacket.command & IPMSG_FILEATTACHOPT) == 0) return -1;
    const auto packetNo = static_cast<DWORD>(chat->m_recvPacket.packetNumber);
    if (receiving.tried && packetNo == receiving.lastPacketNo) return -1;
    receiving.tried = true;
    receiving.lastPacketNo = packetNo;
    const auto offer = DecodeAttachedFileList(PacketExtensionText(chat->m_recvPacket));
    if (offer == nullptr) return kExitReceiveFailed;
    for (const auto& file : offer->files) {
        receiving.items.push_back(*file);
        receiving.requests.push_back(BuildFileRequest(*panel.Engine().Manager(), packetNo, *file));
    }
    receiving.address = chat->m_recvPacket.address;
    receiving.port = chat->m_recvPacket.port;
    receiving.thread = std::thread([&receiving] { receiving.Run(); });
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    in_addr peerAddress{};
    const bool again = mode == "--receive-again";
    if ((mode != "--offer" && mode != "--receive" && !again) || argc < 5 || inet_aton(argv[2], &peerAddress) == 0) {
        std::fprintf(stderr, "usage: %s --offer|--receive|--receive-again <dotted address> <seconds> <path>...\n", argv[0]);
        return kExitBadArguments;
    }
    const int timeoutMs = std::atoi(argv[3]) * 1000;
    std::vector<std::string> paths;
    for (int i = 4; i < argc; ++i)
        paths.push_back(Utf8ToGbk(argv[i]));

    QApplication application(argc, argv);
    EngineHost host;
    CMessengerApp& messenger = host.messenger;
    CBuddyPanelDlg& panel = host.panel();

    Offering offering;
    Receiving receiving;
    receiving.folder = paths.front();
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const int result = mode == "--offer" ? PollOffer(panel, peerAddress, paths, offering)
                                             : PollReceive(messenger, panel, peerAddress, receiving, again);
        if (result >= 0) {
            poll.stop();
            QCoreApplication::exit(result);
        } else if (clock.elapsed() > timeoutMs) {
            poll.stop();
            receiving.keepGoing = false;
            const int late =
                mode == "--offer" ? (offering.length > 0 ? kExitNotFetched : kExitPeerNotListed) : kExitNoOffer;
            QCoreApplication::exit(late);
        }
    });
    poll.start(kPollMs);
    const int result = QApplication::exec();
    if (receiving.thread.joinable()) receiving.thread.join();
    return result;
}
