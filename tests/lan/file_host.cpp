// A test host for the simulated LAN that sends and receives files with the messenger's engine, as the
// windows will once they offer and fetch files:
//
//   tovik_file_host --offer <dotted address> <seconds> <path (UTF-8)>...
//       offers the paths to the peer in one message and exits once the peer has fetched them all;
//   tovik_file_host --receive <dotted address> <seconds> <folder (UTF-8)>
//       waits for a message from the peer that offers files and receives every item into the folder.
//
// Exit codes: 0 done; 2 bad arguments; 3 the peer was never listed; 4 an offer could not be made;
// 5 the peer did not fetch in time; 6 no offer arrived in time; 7 a receive failed.
#include "chat/chat_dlg.h"
#include "engine_host.h"
#include "listed_peer.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/messenger_app.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/packet.h"
#include "net/packet_texts.h"
#include "platform/text_encoding.h"
#include "transfer/file_receive_job.h"
#include "transfer/file_request.h"
#include "transfer/file_share_manager.h"

#include <QApplication>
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
constexpr int kFindOnly = 3;
constexpr int kPollMs = 50;
constexpr int kConnectSteps = 10;
constexpr int kIdleSteps = 30;
constexpr DWORD kSendWithFiles = kCommandSendMsg | kOptionSendCheck | IPMSG_FILEATTACHOPT;

// Offers the paths once the peer is listed; afterwards done when the offer has ended.
int PollOffer(CBuddyPanelDlg& panel, in_addr peerAddress, const std::vector<std::string>& paths,
              bool& offered)
{
    CFileShareManager& shares = *panel.m_pFileShareManager;
    if (offered) return shares.Shares().empty() ? kExitDone : -1;
    BuddyRecord* peer = ListedPeer(panel, peerAddress);
    if (peer == nullptr) return -1;
    const auto packetNo = static_cast<DWORD>(panel.m_pMsgManager->m_packetCounter++);
    std::string list;
    BuddyRecord* hosts[] = {peer};
    if (OfferFiles(shares, packetNo, paths, hosts, list) != static_cast<int>(paths.size())) return kExitOfferRefused;
    std::vector<char> datagram(kMaxPacketSize);
    int length = 0;
    panel.m_pMsgManager->BuildPacket(datagram.data(), static_cast<long>(packetNo), kSendWithFiles, "files",
                                     list.c_str(), &length, static_cast<int>(list.size()) + 1, 0);
    panel.m_pMsgManager->SendDatagram(peer->address, peer->port, datagram.data(), length);
    offered = true;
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

    void Run()
    {
        for (std::size_t i = 0; i < items.size(); ++i) {
            FileReceiveJob job;
            job.bufferSize = 1 << 20;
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

int PollReceive(CMessengerApp& messenger, CBuddyPanelDlg& panel, in_addr peerAddress, Receiving& receiving)
{
    if (receiving.thread.joinable()) return receiving.result;
    BuddyRecord* peer = ListedPeer(panel, peerAddress);
    CChatDlg* chat = peer != nullptr ? messenger.OpenChatWindow(peer, 0, kFindOnly, 0, nullptr) : nullptr;
    if (chat == nullptr || (chat->m_recvPacket.command & IPMSG_FILEATTACHOPT) == 0) return -1;
    const auto offer = DecodeAttachedFileList(PacketExtensionText(chat->m_recvPacket));
    if (offer == nullptr) return kExitReceiveFailed;
    for (const auto& file : offer->files) {
        receiving.items.push_back(*file);
        receiving.requests.push_back(BuildFileRequest(
            *panel.m_pMsgManager, static_cast<DWORD>(chat->m_recvPacket.packetNumber), *file));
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
    if ((mode != "--offer" && mode != "--receive") || argc < 5 || inet_aton(argv[2], &peerAddress) == 0) {
        std::fprintf(stderr, "usage: %s --offer|--receive <dotted address> <seconds> <path>...\n", argv[0]);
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

    bool offered = false;
    Receiving receiving;
    receiving.folder = paths.front();
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const int result = mode == "--offer" ? PollOffer(panel, peerAddress, paths, offered)
                                             : PollReceive(messenger, panel, peerAddress, receiving);
        if (result >= 0) {
            poll.stop();
            QCoreApplication::exit(result);
        } else if (clock.elapsed() > timeoutMs) {
            poll.stop();
            receiving.keepGoing = false;
            const int late =
                mode == "--offer" ? (offered ? kExitNotFetched : kExitPeerNotListed) : kExitNoOffer;
            QCoreApplication::exit(late);
        }
    });
    poll.start(kPollMs);
    const int result = QApplication::exec();
    if (receiving.thread.joinable()) receiving.thread.join();
    return result;
}
