// Sending from the one-to-one window: the input box and the files to send become one message to the
// peer, echoed into the view and the chat log, delivered with receipts and resent until confirmed or
// given up. The window's timer handler drives every retry loop of the window.
#include "chat/chat_dlg.h"
#include "chat/chat_links.h"
#include "chat/message_body.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/buddy_notice.h"
#include "net/font_tag.h"
#include "net/host_display_text.h"
#include "net/list_update_count.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "platform/message_box.h"
#include "platform/program_path.h"
#include "transfer/attached_file_list.h"
#include "transfer/file_share_manager.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

// The chat window's own message boxes carry the program's name.
constexpr const char* kChatBoxCaption = "Tovik";
// COLORREF holds blue, green and red from the high byte down, so 0x428200 is a green (red 0, green
// 0x82, blue 0x42) and the 0x0000FF below is pure red.
constexpr COLORREF kOwnHeaderColour = 0x428200;
constexpr COLORREF kWarningColour = 0x0000FF;
constexpr int kAttachedListRoom = 8192;
// A message with pictures waits six times the usual period between rounds: with RETRYMSEC_STR at
// 1000 the resend timer fires every 6000 ms.
constexpr int kPictureResendFactor = 6;

}  // namespace

// True means the send must be dropped and the user has already been told. OnSend asks before it
// echoes anything; SendChatMessage asks again because SendLatestVersion and OfferRequestedFiles
// reach it directly.
bool CChatDlg::RefusedWhileListsChange() const
{
    if (ListUpdateCount <= 0) return false;
    MessageBox(GetSafeHwnd(), "正忙...正稍候重试!", kChatBoxCaption, MB_OK);
    return true;
}

void CChatDlg::AskToSendProgram()
{
    if (MessageBox(GetSafeHwnd(),
                   "发送失败!对方正在使用飞鸽传书(IPMSG),无法接收图片或表情信息! 您是否发送您的Tovik程序给对方？",
                   "提示", MB_YESNO | MB_ICONQUESTION) == IDYES)
        SendLatestVersion("想发送图片和表情给你，你目前版本不支持，这是Tovik，支持表情和图片功能。");
}

// Makes a share for one file under a fresh packet number. Without a program path or a share
// nothing is sent, since the text announces a file. The last TRUE marks the message automatic,
// which ShowFailedSend reads if it is never confirmed.
void CChatDlg::SendLatestVersion(const std::string& text)
{
    if (m_pMsgManager == nullptr) return;
    m_nPacketNo = static_cast<LONG>(m_pMsgManager->NextPacketNumber());
    // The program as it runs: its own executable, which carries its resources; nothing a peer names.
    const std::string program = CurrentProgramPath();
    // Cleared before the early returns, so that a later SendChatMessage cannot attach the share of
    // the message before.
    m_pCurrentShare = nullptr;
    if (program.empty() || m_pFileShareManager == nullptr) return;
    m_pCurrentShare = m_pFileShareManager->AddShare(static_cast<DWORD>(m_nPacketNo));
    if (m_pCurrentShare == nullptr) return;
    m_pFileShareManager->AddSharedFile(m_pCurrentShare, program);
    SendChatMessage(text, 1, FALSE, FALSE, TRUE);
}

// An empty request still gets an answer: no share is made, asked and offered are both 0, and a
// message without text or files goes out. A refused one ends without a message.
void CChatDlg::OfferRequestedFiles(const RequestedShareOffer& request)
{
    if (m_pMsgManager == nullptr) return;
    m_nPacketNo = static_cast<LONG>(m_pMsgManager->NextPacketNumber());
    m_pCurrentShare = nullptr;
    if (!request.items.empty() && m_pFileShareManager != nullptr) {
        bool refused = false;
        m_pCurrentShare =
            m_pFileShareManager->AddRequestedShare(static_cast<DWORD>(m_nPacketNo), request, &refused);
        if (refused) return;
    }
    // Taken before KeepListedFiles works on the share. With 50 asked and 30 offered the text names
    // both numbers and the 20 that remain; when all are offered the text stays empty.
    const int asked = m_pCurrentShare != nullptr ? static_cast<int>(m_pCurrentShare->files.size()) : 0;
    const int offered = m_pCurrentShare != nullptr ? KeepListedFiles(m_pCurrentShare, kAttachedListRoom) : 0;
    // More than one offer lists: the asker reads how many it got and how to ask for the rest.
    const std::string text =
        offered < asked ? "您请求下载 " + std::to_string(asked) + " 项，一次只能提供其中 " + std::to_string(offered) +
                              " 项，这里是前 " + std::to_string(offered) + " 项。其余 " +
                              std::to_string(asked - offered) + " 项请在共享窗口中选中后再点“下载”。"
                        : std::string();
    SendChatMessage(text, offered, FALSE, FALSE, TRUE);
}

// What can turn the message down early (pictures for a plain peer, an empty box, changing lists)
// is tested before the echo, the notices and the new packet number. After that only a successful
// SendChatMessage empties the box and forgets the sent files; a failure leaves both as they were.
void CChatDlg::OnSend()
{
    SendReadNotice();
    if (m_pMsgManager == nullptr) return;
    KillTimer(kTypingIdleTimer);
    m_nTypingState = kNotTyping;
    const std::vector<DroppedFile> sendFiles = CheckedSendFiles();
    const int checkedFiles = static_cast<int>(sendFiles.size());
    BuddyRecord* peer = m_peers.empty() ? nullptr : m_peers.front();
    const bool plainPeer = peer != nullptr && peer->extensionLevel == 0;

    if (m_bDoodleMode) {
        if (plainPeer) {
            AskToSendProgram();
            return;
        }
        // The drawing goes into the input box, so the steps below treat it as part of the box's
        // content. An empty drawing ends the send only when there are no files to send either.
        if (!m_doodle.MoveDrawingInto(m_editInput) && checkedFiles == 0) {
            AddNoticeLine("要发送的图片内容为空。", FALSE, kNoticeLineColor);
            return;
        }
    }

    std::string text;
    std::vector<DWORD> pictureIds;
    m_editInput.GetBodyText(text, pictureIds, FALSE);
    if (!pictureIds.empty() && plainPeer) {
        AskToSendProgram();
        return;
    }
    if (text.empty() && checkedFiles == 0) {
        m_quickReplies.Show(m_pSettings, &m_btnSend, TK_MenuChatQuickReply, [this](UINT id) { OnCommand(id); });
        return;
    }

    // Refused before anything is shown or logged, so that the retry shows and logs the message once.
    if (RefusedWhileListsChange()) return;
    // Echoed before the font trailer is appended, so neither the view nor the log gets the tag.
    // The trailer is left out for a plain peer, and when the chat font equals the notice font.
    if (!text.empty()) EchoOwnMessage(text);
    if (!text.empty() && !plainPeer && !IsSameChatFont(m_chatFont, m_noticeFont, TRUE))
        AppendFontTrailer(text, MakeFontTrailer(m_chatFont));

    if (checkedFiles > 0 && peer != nullptr) {
        const int files = static_cast<int>(std::count_if(sendFiles.begin(), sendFiles.end(),
                                                         [](const DroppedFile& file) { return file.isFile; }));
        AddNoticeLine("您给 " + std::string(peer->displayName) + " 发送了 " + std::to_string(files) + " 个文件, " +
                          std::to_string(checkedFiles - files) + " 个文件夹， 共计 " +
                          std::to_string(checkedFiles) + " 个.(时间:" + CurrentTimeOfDay() + ")",
                      FALSE, kNoticeLineColor);
    }
    bool withPictures = !pictureIds.empty();
    // The text and the files still go; clearing the flag skips SendPicture and keeps the resend
    // timer at its normal period.
    if (withPictures && peer != nullptr && (peer->status & kStatusRefusesPictures) != 0) {
        AddNoticeLine("对方屏蔽了图片和表情接收功能,将无法接收到您发送的图片表情信息。", FALSE, kNoticeLineColor);
        withPictures = false;
    }

    // This number links the message with its files: AddShare registers them under it, and
    // MarkOfferFailed is given it when the peer never confirms. It must therefore be taken before
    // the share is made.
    m_nPacketNo = static_cast<LONG>(m_pMsgManager->NextPacketNumber());
    m_pCurrentShare = nullptr;
    if (checkedFiles > 0 && m_pFileShareManager != nullptr) {
        m_pCurrentShare = m_pFileShareManager->AddShare(static_cast<DWORD>(m_nPacketNo));
        if (m_pCurrentShare != nullptr)
            for (const DroppedFile& file : sendFiles) m_pFileShareManager->AddSharedFile(m_pCurrentShare, file.path);
    }

    // A plain IPMSG client does not list an invisible user: it learns who writes before the message.
    if (peer != nullptr && plainPeer && m_pSettings != nullptr && (m_pSettings->StatusValue & kStatusInvisible) != 0)
        if (const ChatLinks& links = GetChatLinks(); links.announceTo) links.announceTo(*peer);

    const int sharedFiles = m_pCurrentShare != nullptr ? static_cast<int>(m_pCurrentShare->files.size()) : 0;
    if (SendChatMessage(text, sharedFiles, FALSE, withPictures, FALSE)) {
        // The pictures are taken from the input box, so before it is emptied.
        if (withPictures)
            for (const DWORD id : pictureIds) SendPicture(id, &m_editInput);
        if (!text.empty()) {
            // Emptying the box is not typing.
            const QSignalBlocker quiet(&m_editInput);
            m_editInput.ClearAndSetText("");
        }
        m_editInput.setFocus();
        if (sharedFiles > 0) ForgetSentFiles();
        FillSendFileList(FALSE);
    }
    if (peer != nullptr) {
        const ChatLinks& links = GetChatLinks();
        if (links.addRecentContact) links.addRecentContact(peer, ContactBy::kWriting);
        if (links.markConversation) links.markConversation(*peer);
    }
    KillTimer(kTypingIdleTimer);
    m_nTypingState = kNotTyping;
    if (m_pSettings != nullptr && m_pSettings->SingleChatCloseWnd != 0) {
        if (m_pSettings->CloseClearContent != 0) m_viewMsg.clear();
        close();
    }
}

// Puts the header and the indented body into the view with logging off, then hands both to the log
// in one call, so they are not logged twice. The log entry needs a single peer to belong to;
// otherwise the echo is only shown.
void CChatDlg::EchoOwnMessage(const std::string& text)
{
    ChatFont headerFont = m_noticeFont;
    headerFont.color = kOwnHeaderColour;
    const std::string header = std::string(FormatOwnName()) + " " + CurrentTimeOfDay() + "\n";
    const std::string line = "  " + text + "\n";
    InsertTextInFont(headerFont, header, FALSE, kPicturesFromInput);
    InsertTextInFont(m_chatFont, line, FALSE, kPicturesFromInput);
    if (m_peers.size() != 1) return;
    const BuddyRecord& peer = *m_peers.front();
    if (const ChatLinks& links = GetChatLinks(); links.writeChatLogPair)
        links.writeChatLogPair(peer, peer.displayName, LogGroupName(peer), peer.identity, headerFont, header,
                               m_chatFont, line);
}

// The caller must have set m_nPacketNo and m_pCurrentShare for this message. TRUE means the first
// round went out and the resend timer runs, not that anyone confirmed; FALSE means nothing was
// sent.
BOOL CChatDlg::SendChatMessage(const std::string& text, int fileCount, BOOL toSeveral, BOOL withPictures,
                               BOOL autoOffer, DWORD extraOptions)
{
    if (m_pSettings == nullptr) return FALSE;
    // Built anew for each message and kept, because OnMessageResendTick and ShowFailedSend read
    // its file and automatic flags long after this call.
    m_dwCommand = kCommandMessageWithCheck | extraOptions;
    if (RefusedWhileListsChange()) return FALSE;
    if (autoOffer) m_dwCommand |= kOptionAutomatic;
    if (m_pSettings->SendRecvMsg != 0) m_dwCommand |= kOptionSealedReadCheck;
    const bool withFiles = fileCount > 0 && m_pCurrentShare != nullptr && !m_pCurrentShare->files.empty();
    if (withFiles) m_dwCommand |= IPMSG_FILEATTACHOPT;
    if (m_sendStates.empty()) {
        MessageBox(GetSafeHwnd(), "错误", kChatBoxCaption, MB_OK);
        return FALSE;
    }
    std::vector<char> body(kMaxPacketSize);
    CopyStringN(body.data(), text.c_str(), kMaxPacketSize);
    m_strSendText = body.data();
    m_strSealedGist = MessageGist(TextBeforeFontTag(m_strSendText), kReadNoticeGistBytes);
    if (m_strSealedGist.empty() && withFiles) m_strSealedGist = "[文件]";
    if (toSeveral) m_dwCommand |= kOptionMultiRecipient;
    // Cuts the text at kMaxSentTextBytes on a whole character.
    SetUpRecipients(m_peers.data(), static_cast<int>(m_peers.size()));
    // Emptied every time, or a message of text alone would carry the file list of the one before
    // it.
    m_strExtension.clear();
    if (withFiles && m_pFileShareManager != nullptr) {
        // The list may hold fewer files than the share: with 300 held and 280 written, the user is
        // told that 20 were left out.
        const int written = EncodeAttachedFileList(m_pCurrentShare, m_strExtension, kAttachedListRoom);
        const int held = static_cast<int>(m_pCurrentShare->files.size());
        if (written > 0 && written < held)
            AddNoticeLine("因发送文件数量太多，超过缓冲区大小，共有 " + std::to_string(held - written) + " 个文件末发送成功!",
                          FALSE, kWarningColour);
        m_pFileShareManager->SetShareHosts(m_pCurrentShare, m_peers);
    }
    SendRound();
    m_nResendCount = 0;
    SetTimer(kMessageResendTimer, m_pSettings->RETRYMSEC_STR * (withPictures ? kPictureResendFactor : 1));
    return TRUE;
}

void CChatDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
        case kMessageResendTimer: OnMessageResendTick(); return;
        case kTypingIdleTimer: OnTypingIdle(); return;
        case kPeerTypingTimer: OnPeerTypingWatch(); return;
        case kTitleRestoreTimer: OnTitleRestore(); return;
        case kShareListTimer: OnShareListResendTick(); return;
        case kSharePasswordTimer: OnSharePasswordResendTick(); return;
        case kPictureResendTimer: OnPictureResendTick(); return;
        case kSideNoticeTimer: OnSideWebPageTimer(); return;
        case kAssistRequestTimer: m_features.OnResendTick(FeatureContext()); return;
        case kRemoteProgressTimer: DrawRemoteProgress(); return;
        default: return;
    }
}

// Each tick ends in one of three ways: everything confirmed, another round, or giving up. The
// first and the last stop the timer and reset the count, so the next message starts with its full
// number of tries.
void CChatDlg::OnMessageResendTick()
{
    if (AllRecipientsAcknowledged()) {
        KillTimer(kMessageResendTimer);
        m_nResendCount = 0;
        // A window closed while receipts were outstanding could not be freed then, so it is tried
        // again here. ReleaseIfIdle may destroy the window, hence the timer is stopped first and
        // nothing follows but the return.
        ReleaseIfIdle();
        return;
    }
    // The count is compared before it is raised, so a RETRYMAX_STR of 3 lets 0, 1, 2 and 3
    // through: four resends, and the fifth tick gives up. Without settings the first tick gives
    // up.
    if (m_pSettings != nullptr && m_nResendCount++ <= m_pSettings->RETRYMAX_STR) {
        SendRound();
        return;
    }
    KillTimer(kMessageResendTimer);
    m_nResendCount = 0;
    std::string names;
    for (BuddyRecord* buddy : UnconfirmedRecipients()) {
        names += m_pSettings != nullptr ? FormatHostDisplayText(*m_pSettings, *buddy) : buddy->displayName;
        // The transfer monitor says so too, instead of waiting for a receive that may never come.
        if ((m_dwCommand & IPMSG_FILEATTACHOPT) != 0 && m_pFileShareManager != nullptr)
            m_pFileShareManager->MarkOfferFailed(static_cast<DWORD>(m_nPacketNo), *buddy);
    }
    const std::string report =
        "给用户 " + names +
        " 发送失败！可能用户已下线,或网络原因,或您发送的内容太长。您可刷新用户列表后重试。";
    std::vector<char> line(kMaxPacketSize);
    CopyStringN(line.data(), report.c_str(), kMaxPacketSize);
    AddNoticeLine(line.data(), FALSE, kNoticeLineColor);
    ShowFailedSend();
}

// The failure line is already in the view by now; this only decides whether the window comes
// forward.
void CChatDlg::ShowFailedSend()
{
    // The user's own message: its window comes forward with the failure.
    if ((m_dwCommand & kOptionAutomatic) == 0) return static_cast<void>(ShowAndActivate(FALSE));
    // An answer the program sent by itself (the program or files a peer asked for) shows no window for a
    // host that never announced itself; for one that did, only through the bound of windows not asked for.
    if (isVisible() || m_peers.size() != 1 || m_peers.front() == nullptr || !m_peers.front()->announced)
        return;
    if (const ChatLinks& links = GetChatLinks(); links.popUpUnasked && links.popUpUnasked(this))
        ShowAndActivate(FALSE);
}
