// A test host for the simulated LAN: starts the messenger's engine as the program does, waits until
// the peer at the given address is listed, sends it one message through a chat window and exits when
// the peer's receipt confirms it.
//
//   tovik_send_host <dotted address> <text (UTF-8)> [seconds]
//
// Exit codes: 0 confirmed; 2 bad arguments; 3 the peer was never listed; 4 the window refused the
// message; 5 no receipt in time.
#include "chat/chat_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/messenger_app.h"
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
    kExitNoReceipt = 5
};
constexpr int kPollMs = 50;

BuddyRecord* ListedPeer(CBuddyPanelDlg& panel, in_addr address)
{
    MsgPacket key;
    key.address = address.s_addr;
    key.port = htons(2425);
    return panel.m_buddyList.GetCount() > 0 ? panel.m_buddyList.FindByAddress(&key) : nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    in_addr peerAddress{};
    if (argc < 3 || inet_aton(argv[1], &peerAddress) == 0) {
        std::fprintf(stderr, "usage: %s <dotted address> <text> [seconds]\n", argv[0]);
        return kExitBadArguments;
    }
    const std::string text = Utf8ToGbk(argv[2]);
    const int timeoutMs = (argc > 3 ? std::atoi(argv[3]) : 20) * 1000;

    QApplication application(argc, argv);
    CMessengerApp messenger;
    messenger.ReadCommandLine(QStringToGbk(QCoreApplication::applicationFilePath()), {});
    CMainDlg mainDlg;
    messenger.m_pMainWnd = &mainDlg;
    mainDlg.OnInitDialog();
    CBuddyPanelDlg& panel = *mainDlg.BuddyPanel();

    CChatDlg* chat = nullptr;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (chat == nullptr) {
            if (BuddyRecord* peer = ListedPeer(panel, peerAddress)) {
                chat = messenger.OpenChatWindow(peer, 0, 0, 0, nullptr);
                chat->Attach(panel.m_pMsgManager, &panel.m_buddyList, panel.m_pSettings, panel.m_pMessageHook,
                             nullptr, panel.m_pFileShareManager);
                if (!chat->SendChatMessage(text, 0, FALSE, FALSE, FALSE))
                    QCoreApplication::exit(kExitRefused);
            } else if (clock.elapsed() > timeoutMs) {
                QCoreApplication::exit(kExitPeerNotListed);
            }
        } else if (chat->AllRecipientsAcknowledged()) {
            QCoreApplication::exit(kExitConfirmed);
        } else if (clock.elapsed() > timeoutMs) {
            QCoreApplication::exit(kExitNoReceipt);
        }
    });
    poll.start(kPollMs);
    const int result = QApplication::exec();

    panel.DestroyWindow();
    messenger.m_pMainWnd = nullptr;
    return result;
}
