// A test host for the simulated LAN that asks its peer for remote assistance, as the chat window's
// assist button will, and answers every question of the engine with Yes:
//
//   tovik_assist_host <dotted address> <seconds> [--offer-control]
//       sends the assistance request (repeated each second until answered); once the peer agreed and
//       the server runs, prints "serving" and, with --offer-control, offers control; prints
//       "control granted" once the user's grant stands, and exits once the link has ended.
//
// Each question the engine asks is printed as "asked: <caption>". Exit codes: 0 the link ended;
// 2 bad arguments; 3 the peer was never listed; 5 no link ended in time.
#include "engine_host.h"
#include "host_output.h"
#include "listed_peer.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/remote_sessions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum ExitCode { kExitEnded = 0, kExitBadArguments = 2, kExitPeerNotListed = 3, kExitLate = 5 };
constexpr int kPollMs = 50;
constexpr int kRepeatMs = 1000;

}  // namespace

int main(int argc, char** argv)
{
    in_addr peerAddress{};
    if (argc < 3 || inet_aton(argv[1], &peerAddress) == 0) {
        std::fprintf(stderr, "usage: %s <dotted address> <seconds> [--offer-control]\n", argv[0]);
        return kExitBadArguments;
    }
    const int timeoutMs = std::atoi(argv[2]) * 1000;
    const bool offerControl = argc > 3 && std::strcmp(argv[3], "--offer-control") == 0;

    QApplication application(argc, argv);
    AgreeToEveryQuestion();
    EngineHost host;
    CBuddyPanelDlg& panel = host.panel();
    RemoteNegotiationStates& states = panel.Engine().Remote().m_states;

    enum class Stage { kFinding, kAsking, kServing, kGranted } stage = Stage::kFinding;
    QElapsedTimer clock, sinceSent;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        BuddyRecord* peer = ListedPeer(panel, peerAddress);
        auto send = [&](DWORD command) {
            panel.Engine().Manager()->SendToAddr(peer->address, peer->port, command, "", nullptr, 0, 0);
            sinceSent.restart();
        };
        switch (stage) {
            case Stage::kFinding:
                if (peer == nullptr) break;
                states.assist.Begin(kCommandAssistRequest, *peer);
                send(kCommandAssistRequest);
                stage = Stage::kAsking;
                break;
            case Stage::kAsking:
                if (states.assist.state == kCommandAssistRequest && sinceSent.elapsed() >= kRepeatMs)
                    send(kCommandAssistRequest);
                if (states.assist.state != kCommandAssistAgreed) break;
                Say("serving");
                stage = Stage::kServing;
                if (offerControl) {
                    states.control.Begin(kCommandControlOffer, *peer);
                    send(kCommandControlOffer);
                }
                break;
            case Stage::kServing:
            case Stage::kGranted:
                if (stage == Stage::kServing && states.control.state == kCommandControlGranted) {
                    Say("control granted");
                    stage = Stage::kGranted;
                }
                if (states.assist.state == 0) {
                    Say("ended");
                    poll.stop();
                    QCoreApplication::exit(kExitEnded);
                    return;
                }
                break;
        }
        if (clock.elapsed() > timeoutMs) {
            poll.stop();
            QCoreApplication::exit(stage == Stage::kFinding ? kExitPeerNotListed : kExitLate);
        }
    });
    poll.start(kPollMs);
    return QApplication::exec();
}
