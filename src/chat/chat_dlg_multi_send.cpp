// A message of the multi-person window for one or two recipients goes out through each recipient's
// one-to-one window, as if the user had typed it there: echoed, logged, its files offered and reported,
// delivered with receipts and resends.
#include "chat/chat_dlg.h"

#include "chat/chat_links.h"
#include "common/string_helpers.h"
#include "net/buddy_notice.h"
#include "net/font_tag.h"
#include "net/msg_manager.h"
#include "transfer/file_share_manager.h"

#include <algorithm>

namespace {

// Sends one message, with optional files, through this window on behalf of the multi-person
// window. The text is first shown and logged here, then a packet number is taken, the files are
// registered as a share under that number, and SendChatMessage gets the text and the count of
// shared files. The file also keeps one process-wide pointer to a message box, set and read
// through two free functions.
constexpr COLORREF kOwnHeaderColour = 0x428200;
// Not owned: whoever sets it must replace or clear it before the box is destroyed.
const CMsgRichEdit* g_multiChatPictureBox = nullptr;

}  // namespace

void SetMultiChatPictureBox(const CMsgRichEdit* box)
{
    g_multiChatPictureBox = box;
}

// Returns nullptr until a box has been set, so callers must check.
const CMsgRichEdit* MultiChatPictureBox()
{
    return g_multiChatPictureBox;
}

// Returns FALSE when there is nothing to send or the send is refused, otherwise the result of
// SendChatMessage.
BOOL CChatDlg::SendFromMultiChat(const std::string& text, const std::string& fontTrailer,
                                 const std::vector<DroppedFile>& files, BOOL toTwo, BOOL withPictures)
{
    if (text.empty() && files.empty()) return FALSE;
    // Refused before anything is shown, logged or offered, so that the retry does each once.
    if (RefusedWhileListsChange()) return FALSE;
    const BuddyRecord* peer = m_peers.empty() ? nullptr : m_peers.front();
    // The outgoing message is kept apart from the shown text: the view and the log use the trailer
    // whenever there is one, the message only if the peer can read it.
    std::string message = text;
    if (!text.empty()) {
        ChatFont headerFont = m_noticeFont;
        headerFont.color = kOwnHeaderColour;
        const std::string header = std::string(FormatOwnName()) + " " + CurrentTimeOfDay() + "\n";
        const std::string withTrailer = fontTrailer.empty() ? text : text + fontTrailer;
        // Both inserts pass FALSE for the log, because header and body are written together as one
        // pair below; TRUE would log them a second time.
        InsertTextInFont(headerFont, header, FALSE, kPicturesFromMultiChat);
        InsertBodyWithTrailer("  " + withTrailer + "\n", FALSE, kPicturesFromMultiChat);
        if (m_peers.size() == 1) {
            std::string line = "  " + withTrailer + "\n";
            const ChatFont lineFont = ReadFontTrailer(line, FontTrailerForm::LineFeed, m_noticeFont);
            if (const ChatLinks& links = GetChatLinks(); links.writeChatLogPair)
                links.writeChatLogPair(*peer, peer->displayName, LogGroupName(*peer), peer->identity, headerFont,
                                       header, lineFont, line);
        }
        // A plain IPMSG client would show the font trailer as text.
        if (!fontTrailer.empty() && (peer == nullptr || peer->extensionLevel != 0))
            AppendFontTrailer(message, fontTrailer);
    }
    if (!files.empty() && peer != nullptr) {
        // Folders are what remains after counting files: five entries with three files are
        // reported as 3 files, 2 folders and 5 in total.
        const int fileCount =
            static_cast<int>(std::count_if(files.begin(), files.end(), [](const DroppedFile& file) { return file.isFile; }));
        m_strFileNotice = "您给 " + std::string(FixedFieldText(peer->displayName)) + " 发送了 " +
                          std::to_string(fileCount) + " 个文件, " + std::to_string(files.size() - fileCount) +
                          " 个文件夹， 共计 " + std::to_string(files.size()) + " 个.";
        AddNoticeLine(m_strFileNotice, FALSE, kNoticeLineColor);
    }
    // Taken before the share is created, because the share is registered under this number.
    if (m_pMsgManager != nullptr) m_nPacketNo = static_cast<LONG>(m_pMsgManager->NextPacketNumber());
    // Cleared first, so that a message without files does not count the files of the previous
    // share.
    m_pCurrentShare = nullptr;
    if (!files.empty() && m_pFileShareManager != nullptr) {
        m_pCurrentShare = m_pFileShareManager->AddShare(static_cast<DWORD>(m_nPacketNo));
        if (m_pCurrentShare != nullptr)
            for (const DroppedFile& file : files) m_pFileShareManager->AddSharedFile(m_pCurrentShare, file.path);
    }
    // Counted from the share and not from the files argument, so it is 0 when no share could be
    // made.
    const int sharedFiles = m_pCurrentShare != nullptr ? static_cast<int>(m_pCurrentShare->files.size()) : 0;
    const BOOL sent = SendChatMessage(text.empty() ? std::string() : message, sharedFiles, toTwo, withPictures, FALSE);
    // The contact and conversation records are updated whatever the result of the send; each
    // callback is optional.
    if (peer != nullptr) {
        const ChatLinks& links = GetChatLinks();
        if (links.addRecentContact) links.addRecentContact(peer, ContactBy::kWriting);
        if (links.markConversation) links.markConversation(*peer);
    }
    return sent;
}
