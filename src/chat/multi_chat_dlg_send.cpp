// Sending from the multi-person window: the input box and the checked send rows go to every chosen
// recipient, through their one-to-one windows for one or two, through one send job for more.
#include "chat/multi_chat_dlg.h"

#include "chat/chat_dlg.h"
#include "chat/chat_file_panel.h"
#include "chat/face_picking.h"
#include "chat/message_body.h"
#include "chat/multi_chat_owner.h"
#include "chat/picture_file_insert.h"
#include "common/settings.h"
#include "media/picture_preparation.h"
#include "net/font_tag.h"
#include "net/list_update_count.h"
#include "net/message_commands.h"
#include "net/send_job_order.h"
#include "platform/message_box.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr UINT kSendJobControlId = 384;

bool TakesPictures(const BuddyRecord& buddy)
{
    return (buddy.status & kStatusRefusesPictures) == 0;
}

}  // namespace

void CMultiChatDlg::OnSend()
{
    std::vector<DroppedFile> files;
    if (m_filePanel != nullptr) {
        const std::vector<std::string> checked = m_filePanel->CheckedSendPaths();
        for (const DroppedFile& file : m_sendFiles)
            if (std::find(checked.begin(), checked.end(), file.path) != checked.end()) files.push_back(file);
    }
    const std::vector<BuddyRecord*> recipients = SelectedRecipients();
    if (recipients.empty() || !m_engine.HasEngine()) return;
    if (m_bDoodleMode && !m_doodle.MoveDrawingInto(m_editInput)) return;

    std::string text;
    std::vector<DWORD> pictureIds;
    m_editInput.GetBodyText(text, pictureIds, FALSE);
    if (text.empty() && files.empty()) return;
    const std::string trailer =
        !text.empty() && !IsSameChatFont(m_chatFont, m_defaultFont, TRUE) ? MakeFontTrailer(m_chatFont) : std::string();
    const int plainPeers = static_cast<int>(
        std::count_if(recipients.begin(), recipients.end(), [](const BuddyRecord* buddy) { return buddy->extensionLevel == 0; }));

    const bool sent = recipients.size() <= 2 ? SendToChatWindows(recipients, text, trailer, files, pictureIds)
                                             : SendThroughJob(recipients, text, files, pictureIds);
    // Nothing went out (busy, or the job could not start): the message and the ticked files stay.
    if (!sent) return;

    if (plainPeers > 0 && !pictureIds.empty())
        MessageBox(GetSafeHwnd(),
                   "刚发送的用户中,有 " + std::to_string(plainPeers) +
                       " 个用户正在使用飞鸽传书(IPMSG),无法接收到您发送的图片或表情信息.",
                   "提示", MB_OK | MB_ICONINFORMATION);
    {
        const QSignalBlocker quiet(&m_editInput);
        m_editInput.ClearAndSetText("");
    }
    // The checked rows went; the others stay unchecked.
    if (m_filePanel != nullptr) m_filePanel->RemoveSentFiles();
    AddFilesToList();
    if (m_pSettings != nullptr && m_pSettings->MutiChatCloseWnd != 0) {
        hide();
        return;
    }
    m_editInput.update();
    m_editInput.setFocus();
}

bool CMultiChatDlg::SendToChatWindows(const std::vector<BuddyRecord*>& recipients, const std::string& text,
                                      const std::string& trailer, const std::vector<DroppedFile>& files,
                                      const std::vector<DWORD>& pictureIds)
{
    if (m_pOwner == nullptr) return false;
    SetMultiChatPictureBox(&m_editInput);
    bool sent = false;
    for (BuddyRecord* buddy : recipients) {
        CChatDlg* chat = m_pOwner->OpenChatWindow(buddy);
        if (chat == nullptr) continue;
        // Every link the engine gives its chat windows, the remote sessions' among them: the window's
        // request buttons go on working after the send.
        chat->Attach(m_engine.chatContext());
        const BuddyRecord* peer = chat->m_peers.empty() ? buddy : chat->m_peers.front();
        const BOOL withPictures = !pictureIds.empty() && TakesPictures(*peer) ? TRUE : FALSE;
        if (!chat->SendFromMultiChat(text, trailer, files, recipients.size() == 2, withPictures)) {
            // Refused as busy: the next window would refuse too, with a second box.
            if (ListUpdateCount > 0) break;
            continue;
        }
        sent = true;
        if (withPictures)
            for (const DWORD id : pictureIds) chat->SendPicture(id, &m_editInput);
    }
    return sent;
}

bool CMultiChatDlg::SendThroughJob(const std::vector<BuddyRecord*>& recipients, const std::string& text,
                                   const std::vector<DroppedFile>& files, const std::vector<DWORD>& pictureIds)
{
    bool withPictures = false;
    for (BuddyRecord* buddy : recipients) {
        if (!pictureIds.empty() && TakesPictures(*buddy)) withPictures = true;
    }
    // The job sends the body as written: no font trailer goes to three or more.
    SendJobOrder order;
    order.text = text;
    for (const DroppedFile& file : files) order.filePaths.push_back(file.path);
    order.several = TRUE;
    order.sealedGist = MessageGist(text, kReadNoticeGistBytes);
    InputBoxPictures pictures([this](DWORD id, BOOL* animated) { return m_editInput.FindPicture(id, animated); },
                              m_pSettings);
    if (withPictures) {
        order.pictureIds = pictureIds;
        order.pictures = &pictures;
    }
    return m_engine.sendThroughJob(recipients, order);
}

void CMultiChatDlg::OnSendPictureFile()
{
    InsertChosenPictureFile(GetSafeHwnd(), m_editInput, m_pSettings, m_bDoodleMode ? &m_doodle.Board() : nullptr);
}

void CMultiChatDlg::OnFacePicker()
{
    OpenFacePicker(m_pFacePicker, m_btnFaces, m_editInput, m_pSettings, TRUE,
                   [this] { return m_bDoodleMode ? &m_doodle.Board() : nullptr; });
}
