// The chat window's side of its file panel: the panel bound to the window's controls, offers taken
// from received messages, and the checked files offered with the next message.
#include "chat/chat_dlg.h"
#include "chat/chat_file_panel.h"
#include "chat/chat_links.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "net/buddy_notice.h"
#include "net/packet_texts.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"
#include "transfer/auto_receive_budget.h"
#include "transfer/file_share_manager.h"

#include <algorithm>

namespace {

constexpr UINT kTransferMonitorCommand = 33080;
constexpr int kAutoReceiveNoticeLifetimeIndex = 5;  // InfoDelayTime5

}  // namespace

// Builds the panel over m_sendFiles and binds it to the window through callbacks. The lambdas
// capture this, so the panel must not outlive the window; m_filePanel owns it. The send list is
// filled last, when every callback is already in place.
void CChatDlg::CreateFilePanel()
{
    m_filePanel = std::make_unique<CChatFilePanel>(this, m_sendFiles);
    m_filePanel->RegisterCommands(m_commands);
    m_filePanel->m_initMenuPopup = [this](QMenu* popup) { OnInitMenuPopup(popup, 0, FALSE); };
    // Sent as WM_COMMAND, so a command from the panel takes the same route as a click on one of
    // the window's buttons.
    m_filePanel->m_command = [this](UINT id) { SendMessage(WM_COMMAND, id, 0); };
    m_filePanel->m_sendNow = [this] {
        if (m_pSettings != nullptr && m_pSettings->DragSendFileDirect != 0) OnSend();
    };
    m_filePanel->m_noticeLine = [this](const std::string& text, COLORREF colour) {
        AddNoticeLine(text, FALSE, colour);
    };
    m_filePanel->m_progressView = [this](int percent, const std::string& text) {
        // A negative percent is the signal to hide the bar; 0 is still a position and shows it.
        if (percent < 0) {
            m_progress.hide();
            return;
        }
        m_progress.SetPos(percent, GbkToQString(text));
        m_progress.show();
        m_progress.update();
    };
    m_filePanel->m_showPanel = [this] {
        // OnToggleSidePanel flips the state, so without this return a panel that is already open
        // would be closed.
        if (m_bSidePanelShown) return;
        // Opened for the files, not by the user: the stored preference stays as it was.
        const BOOL preference = m_pSettings != nullptr ? m_pSettings->ShowChatRightWnd : FALSE;
        OnToggleSidePanel();
        if (m_pSettings != nullptr) m_pSettings->ShowChatRightWnd = preference;
    };
    m_filePanel->m_filesUnlisted = [this] {
        // Clearing the flag before the layout runs also lets the next offer in TakeFileOffer lay
        // the window out again.
        m_bFilesListed = FALSE;
        RecalcLayout(FALSE);
    };
    m_filePanel->m_readNotice = [this] { SendReadNotice(); };
    m_filePanel->m_sendingToPeer = [this](bool stop) {
        if (m_pFileShareManager == nullptr || m_peers.empty()) return false;
        const HostId& peer = *m_peers.front();
        // With stop set, running transfers to the peer are withdrawn and the answer tells whether
        // there were any: 2 withdrawn gives true, 0 gives false. Without it the call only asks.
        return stop ? m_pFileShareManager->WithdrawRunningTo(peer) > 0
                    : m_pFileShareManager->HasRunningTransferTo(peer);
    };
    // The argument is ignored, since the notice reads the row count from the panel itself.
    m_filePanel->m_autoReceiveNotice = [this](int) { ShowAutoReceiveNotice(); };
    // "监视" opens the transfer monitor through the main window's command.
    m_filePanel->m_showMonitor = [] { PostChatConfirmationCommand(kTransferMonitorCommand); };
    m_filePanel->FillSendFileList();
}

// Returns TRUE only if the packet carries the attachment flag and the panel added at least one row
// from it. Settings, peer and the shared budget are handed over again before each offer, so the
// panel works with the window's current values.
BOOL CChatDlg::TakeFileOffer(const MsgPacket& packet)
{
    if (m_filePanel == nullptr || (packet.command & IPMSG_FILEATTACHOPT) == 0) return FALSE;
    m_filePanel->AttachReceiver(m_pSettings, m_pMsgManager, m_peers.empty() ? nullptr : m_peers.front(),
                                &SharedAutoReceiveBudget(), m_classOfSource);
    if (m_filePanel->AddFileOffer(packet, PacketExtensionText(packet), LocalUnixSeconds()) == 0)
        return FALSE;
    // Only the first listed offer changes the layout; later ones join a list that already has its
    // place.
    if (!m_bFilesListed) {
        m_bFilesListed = TRUE;
        RecalcLayout(FALSE);
    }
    return TRUE;
}

void CChatDlg::OnOfferWithdrawn(const HostId& sender, DWORD packetNo)
{
    if (m_filePanel != nullptr) m_filePanel->OnOfferWithdrawn(sender.address, sender.port, packetNo);
}

// Without a panel nothing can be unchecked, so all of m_sendFiles is returned. With one, the paths
// are matched by exact string and the order of m_sendFiles is kept: files a, b, c with c and a
// checked give a, c.
std::vector<DroppedFile> CChatDlg::CheckedSendFiles() const
{
    if (m_filePanel == nullptr) return m_sendFiles;
    const std::vector<std::string> paths = m_filePanel->CheckedSendPaths();
    std::vector<DroppedFile> files;
    for (const DroppedFile& file : m_sendFiles)
        if (std::find(paths.begin(), paths.end(), file.path) != paths.end()) files.push_back(file);
    return files;
}

// Mirrors CheckedSendFiles: without a panel every file was offered, so the whole list is emptied;
// with one, the panel decides which entries go.
void CChatDlg::ForgetSentFiles()
{
    if (m_filePanel != nullptr)
        m_filePanel->RemoveSentFiles();
    else
        m_sendFiles.clear();
}

void CChatDlg::ShowAutoReceiveNotice()
{
    const ChatLinks& links = GetChatLinks();
    // The peer supplies the text, link and icon, the settings the lifetime and the panel the
    // count, so the notice is dropped if any of them is absent.
    if (!links.showNotice || m_peers.empty() || m_pSettings == nullptr || m_filePanel == nullptr) return;
    const BuddyRecord& peer = *m_peers.front();
    const std::string text = std::string(FixedFieldText(peer.displayName)) + "(" +
                             std::string(FixedFieldText(peer.hostName)) + ")给您发了 " +
                             std::to_string(m_filePanel->OfferedRowCount()) +
                             " 个文件(夹)，由于您设置了自动接收文件功能，现开始自动接收.\r\n" + BuddyNoticeAddressLines(peer);
    NoticeRequest notice{"自动接收文件通知", text, BuddyNoticeLink(peer),
                         BuddyNoticeIcon(peer, AppHeadIconCount()),
                         m_pSettings->InfoDelayTime[kAutoReceiveNoticeLifetimeIndex]};
    notice.source = peer;
    links.showNotice(notice);
}
