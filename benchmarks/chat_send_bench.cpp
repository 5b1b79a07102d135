// The one-to-one window's message flow, measured against a real peer on the simulated LAN (run by
// chat_send_bench.py inside a host of its own): the engine starts as the program does, a chat window
// to the peer at the given address sends each message as the Send button does, and the time from the
// Send to the peer's receipt is taken for every message. The next message goes as soon as the
// previous one is confirmed, so the count per second is what one window sustains.
//
//   chat_send_bench <dotted address> <messages> [seconds]
//
// Prints "latency_us <each>" lines, then "median_us", "p99_us", "messages_per_second" and "lost".
#include "chat/chat_dlg.h"
#include "app/messenger_app.h"
#include "engine_host.h"
#include "listed_peer.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "net/engine/msg_engine_class.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    in_addr peerAddress{};
    if (argc < 3 || inet_aton(argv[1], &peerAddress) == 0) {
        std::fprintf(stderr, "usage: %s <dotted address> <messages> [seconds]\n", argv[0]);
        return 2;
    }
    const int messages = std::max(1, std::atoi(argv[2]));
    const qint64 timeoutMs = (argc > 3 ? std::atoi(argv[3]) : 120) * 1000LL;

    QApplication application(argc, argv);
    EngineHost host;
    CMessengerApp& messenger = host.messenger;
    CBuddyPanelDlg& panel = host.panel();

    CChatDlg* chat = nullptr;
    std::vector<qint64> latencies;
    QElapsedTimer clock, sent, run;
    clock.start();
    int lost = 0;
    bool waiting = false;
    QTimer poll;
    auto sendNext = [&] {
        chat->m_editInput.ClearAndSetText(Utf8ToGbk("测量消息 " + std::to_string(latencies.size() + lost + 1)));
        sent.start();
        chat->OnSend();
        waiting = true;
    };
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clock.elapsed() > timeoutMs) {
            QCoreApplication::exit(chat == nullptr ? 3 : 5);
            return;
        }
        if (chat == nullptr) {
            BuddyRecord* peer = ListedPeer(panel, peerAddress);
            if (peer == nullptr) return;
            chat = messenger.OpenChatWindow(peer, ChatShowMode::kShow);
            if (!chat->IsInitialized()) chat->Attach(panel.Engine().ChatContext());
            run.start();
            sendNext();
            return;
        }
        if (!waiting) return;
        if (chat->AllRecipientsAcknowledged()) {
            latencies.push_back(sent.nsecsElapsed() / 1000);
        } else if (sent.elapsed() > 10000) {
            ++lost;
        } else {
            return;
        }
        waiting = false;
        if (static_cast<int>(latencies.size()) + lost >= messages) {
            QCoreApplication::exit(0);
            return;
        }
        sendNext();
    });
    poll.start(0);
    const int result = QApplication::exec();
    const double seconds = run.nsecsElapsed() / 1e9;

    if (result == 0 && !latencies.empty()) {
        for (qint64 latency : latencies) std::printf("latency_us %lld\n", static_cast<long long>(latency));
        std::vector<qint64> sorted = latencies;
        std::sort(sorted.begin(), sorted.end());
        std::printf("median_us %lld\n", static_cast<long long>(sorted[sorted.size() / 2]));
        const std::size_t p99 = (sorted.size() * 99 + 99) / 100 - 1;  // the ceiling of 0.99 n, less one
        std::printf("p99_us %lld\n", static_cast<long long>(sorted[p99]));
        std::printf("messages_per_second %.1f\n", latencies.size() / seconds);
        std::printf("lost %d\n", lost);
    }
    return result;
}
