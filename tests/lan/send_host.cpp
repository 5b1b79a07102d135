// A test host for the simulated LAN: starts the messenger's engine as the program does, waits until
// the peer at the given address is listed, sends it one message through a chat window and exits when
// the peer's receipt confirms it. With --open-sealed it instead waits for a sealed message from the
// peer and opens the waiting chat as the user would, which sends the read notice, then exits.
//
//   tovik_send_host <dotted address> <text (UTF-8)> [seconds]
//   tovik_send_host --open-sealed <dotted address> [seconds]
//
// Exit codes: 0 confirmed, or the read notice sent; 2 bad arguments; 3 the peer was never listed;
// 4 the window refused the message; 5 no receipt in time; 6 no sealed message in time.
#include "chat/chat_dlg.h"
#include "engine_host.h"
#include "listed_peer.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "app/messenger_app.h"
#include "net/msg_engine.h"
#include "net/packet.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

enum ExitCode {
    kExitConfirmed = 0,
    kExitBadArguments = 2,
    kExitPeerNotListed = 3,
    kExitRefused = 4,
    kExitNoReceipt = 5,
    kExitNoSealedMessage = 6
};
constexpr int kPollMs = 50;

// Sends the text once the peer is listed; done when the peer's receipt confirms it. TRUE once it
// has asked the application to exit.
bool PollSend(CMessengerApp& messenger, CBuddyPanelDlg& panel, in_addr peerAddress, const std::string& text,
              CChatDlg*& chat)
{
    if (chat != nullptr) {
        if (!chat->AllRecipientsAcknowledged()) return false;
        QCoreApplication::exit(kExitConfirmed);
        return true;
    }
    BuddyRecord* peer = ListedPeer(panel, peerAddress);
    if (peer == nullptr) return false;
    chat = messenger.OpenChatWindow(peer, ChatShowMode::kFindOrCreateHidden);
    chat->Attach(panel.Engine().ChatContext());
    if (chat->SendChatMessage(text, 0, FALSE, FALSE, FALSE)) return false;
    QCoreApplication::exit(kExitRefused);
    return true;
}

// Once a sealed message from the peer waits in its chat window, opens the window shown and sends the
// read notice, as opening a waiting chat from the main window does. TRUE once it has asked the
// application to exit.
bool PollOpenSealed(CMessengerApp& messenger, CBuddyPanelDlg& panel, in_addr peerAddress)
{
    BuddyRecord* peer = ListedPeer(panel, peerAddress);
    CChatDlg* waiting = peer != nullptr ? messenger.OpenChatWindow(peer, ChatShowMode::kFindOnly) : nullptr;
    if (waiting == nullptr || waiting->m_sealedPacketNos.empty()) return false;
    CChatDlg* chat = messenger.OpenChatWindow(peer, ChatShowMode::kShow);
    if (!chat->IsInitialized()) chat->Attach(panel.Engine().ChatContext());
    chat->SendReadNotice();
    QCoreApplication::exit(kExitConfirmed);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool openSealed = argc > 1 && std::string(argv[1]) == "--open-sealed";
    const int first = openSealed ? 2 : 1;
    in_addr peerAddress{};
    if (argc < first + (openSealed ? 1 : 2) || inet_aton(argv[first], &peerAddress) == 0) {
        std::fprintf(stderr,
                     "usage: %s <dotted address> <text> [seconds]\n"
                     "       %s --open-sealed <dotted address> [seconds]\n",
                     argv[0], argv[0]);
        return kExitBadArguments;
    }
    const int secondsArgument = openSealed ? first + 1 : first + 2;
    const std::string text = openSealed ? std::string() : Utf8ToGbk(argv[first + 1]);
    const int timeoutMs = (argc > secondsArgument ? std::atoi(argv[secondsArgument]) : 20) * 1000;

    QApplication application(argc, argv);
    EngineHost host;
    CMessengerApp& messenger = host.messenger;
    CBuddyPanelDlg& panel = host.panel();

    CChatDlg* chat = nullptr;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool finished = openSealed ? PollOpenSealed(messenger, panel, peerAddress)
                                         : PollSend(messenger, panel, peerAddress, text, chat);
        if (finished) poll.stop();
        if (finished || clock.elapsed() <= timeoutMs) return;
        if (openSealed)
            QCoreApplication::exit(kExitNoSealedMessage);
        else
            QCoreApplication::exit(chat == nullptr ? kExitPeerNotListed : kExitNoReceipt);
    });
    poll.start(kPollMs);
    return QApplication::exec();
}
