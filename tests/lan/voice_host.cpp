// A test host for the simulated LAN that places a voice call to its peer through the call entry point
// the chat window's voice button uses, over the sound device of its HOME's ALSA configuration:
//
//   tovik_voice_host <dotted address> <seconds> [--hang-up-after <seconds>]
//       calls the peer once it is listed; prints each state of the call as it comes ("state calling",
//       "state ringing", "state talking", "state idle"), hangs up that many seconds after the call
//       started talking, and exits once the call has ended. A call that cannot be placed prints
//       "refused: <notice line>".
//
// Exit codes: 0 the call ended; 2 bad arguments; 3 the peer was never listed; 4 refused; 5 no end in time.
#include "app/engine_companions.h"
#include "engine_host.h"
#include "host_output.h"
#include "listed_peer.h"
#include "transfer/voice_calls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum ExitCode { kExitEnded = 0, kExitBadArguments = 2, kExitPeerNotListed = 3, kExitRefused = 4, kExitLate = 5 };
constexpr int kPollMs = 20;

const char* StateName(VoiceCallState state)
{
    switch (state) {
        case VoiceCallState::kCalling: return "calling";
        case VoiceCallState::kRinging: return "ringing";
        case VoiceCallState::kTalking: return "talking";
        default: return "idle";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    in_addr peerAddress{};
    if (argc < 3 || inet_aton(argv[1], &peerAddress) == 0) {
        std::fprintf(stderr, "usage: %s <dotted address> <seconds> [--hang-up-after <seconds>]\n", argv[0]);
        return kExitBadArguments;
    }
    const int timeoutMs = std::atoi(argv[2]) * 1000;
    const int hangUpMs = argc > 4 && std::strcmp(argv[3], "--hang-up-after") == 0 ? std::atoi(argv[4]) * 1000 : -1;

    QApplication application(argc, argv);
    AgreeToEveryQuestion();
    EngineHost host;
    CBuddyPanelDlg& panel = host.panel();
    CVoiceCalls& calls = host.messenger.ShellOfEngine().Companions()->VoiceCalls();

    bool placed = false;
    VoiceCallState shown = VoiceCallState::kIdle;
    QElapsedTimer clock, talking;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!placed) {
            BuddyRecord* peer = ListedPeer(panel, peerAddress);
            if (peer != nullptr) {
                const std::string refusal = panel.Engine().Voice().CallBuddy(peer);
                if (!refusal.empty()) {
                    Say("refused: " + GbkToUtf8(refusal));
                    QCoreApplication::exit(kExitRefused);
                    return;
                }
                placed = true;
            }
        }
        const VoiceCallState state = calls.State();
        if (placed && state != shown) {
            Say(std::string("state ") + StateName(state));
            if (state == VoiceCallState::kTalking) talking.start();
            shown = state;
            if (state == VoiceCallState::kIdle) {
                poll.stop();
                QCoreApplication::exit(kExitEnded);
                return;
            }
        }
        if (hangUpMs >= 0 && state == VoiceCallState::kTalking && talking.elapsed() >= hangUpMs) {
            Say("hanging up");
            panel.Engine().Voice().HangUp();
        }
        if (clock.elapsed() > timeoutMs) {
            poll.stop();
            QCoreApplication::exit(placed ? kExitLate : kExitPeerNotListed);
        }
    });
    poll.start(kPollMs);
    return QApplication::exec();
}
