/*
 * Writes out, once a second, what the panel holds for the user: notices, unread entries and send
 * counts. StartHeldDump reads the path and starts a timer; each tick builds the whole text anew
 * from the live panel. The text is gathered in GBK and converted to UTF-8 in one go at the end.
 */
#include "mainwnd/held_dump.h"

#include "chat/chat_dlg.h"
#include "chat/unseen_chats.h"
#include "controls/notice_popup_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

#include <QTimer>

#include <arpa/inet.h>
#include <cstdlib>
#include <string>

namespace {

constexpr int kRewriteMs = 1000;

std::string Dotted(const HostId& host)
{
    in_addr address{};
    address.s_addr = host.address;
    // inet_ntoa answers in a static buffer that a later call overwrites; returning a std::string
    // copies it in time.
    return inet_ntoa(address);
}

// A title is a peer's text: no tab or line end of it may look like a field or a line of the dump.
std::string OneField(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string AddressAndPort(const HostId& host)
{
    // The port sits in the low 16 bits in network order: on a little-endian machine 0x5000 gives
    // 80.
    return Dotted(host) + '\t' + std::to_string(ntohs(host.port & 0xFFFF));
}

std::string DescribeEntry(QObject* entry)
{
    if (const auto* record = dynamic_cast<const UnseenChat*>(entry)) {
        if (record->Peer() == nullptr) return {};
        std::string text = "waiting\t" + AddressAndPort(*record->Peer()) + "\trecord\n";
        for (const KeptMessage& message : record->Messages())
            text += "message\t" + Dotted(message.sender) + '\t' + std::to_string(message.packetNumber) +
                    '\t' + std::to_string(message.command) + '\n';
        return text;
    }
    // Only a window with exactly one peer has a single address to give; others fall through to the
    // group line.
    if (const auto* chat = dynamic_cast<const CChatDlg*>(entry); chat != nullptr && chat->m_peers.size() == 1)
        return "waiting\t" + AddressAndPort(*chat->m_peers.front()) + "\twindow\n";
    return "waiting\t0.0.0.0\t0\tgroup\n";
}

void WriteHeldDump(const CBuddyPanelDlg& panel, const char* path)
{
    std::string text;
    if (const CNoticePopupDlg* popup = panel.NoticePopup())
        for (const NoticeItem& notice : popup->Notices().Items()) {
            // The plug-in mark is tested first, so a tip that also carries a charge is still
            // written as a tip.
            text += "notice\t" + OneField(notice.title) +
                    (notice.pluginTip     ? "\ttip\n"
                     : notice.charge != 0 ? "\tnotice\n"
                                          : "\town\n");
            text += "notice-text\t" + OneField(notice.text) + '\n';
        }
    for (QObject* entry : panel.m_pendingWindows)
        text += DescribeEntry(entry);
    if (const CMsgManager* manager = panel.Engine().Manager())
        text += "sends\theld back\t" + std::to_string(manager->Room().Refused()) + "\tfailed\t" +
                std::to_string(manager->Room().Failed()) + '\n';
    WriteFileAtomically(Utf8ToGbk(path), GbkToUtf8(text));
}

}  // namespace

void StartHeldDump(CBuddyPanelDlg& panel)
{
    const char* path = std::getenv("TOVIK_HELD_DUMP");
    if (path == nullptr || *path == '\0') return;
    auto* timer = new QTimer(&panel);
    // The timer belongs to the panel and dies with it, so the captured reference stays valid. The
    // path points into the environment, so the variable must not be changed meanwhile.
    QObject::connect(timer, &QTimer::timeout, &panel, [&panel, path] { WriteHeldDump(panel, path); });
    timer->start(kRewriteMs);
}
