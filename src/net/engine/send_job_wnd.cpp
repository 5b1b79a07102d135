/*
 * Carries one outgoing message from set-up until its recipients have acknowledged it or the user
 * gives up. Prepare comes first, then the recipients and their states, then SendText, which sends
 * the first round and starts a timer whose ticks in OnTimer repeat the round. The pictures of the
 * message go out separately through SendPictures. The text and the pictures are the two halves of
 * a job: each ends in CountFinishedHalf, and the second one tells the owner window that the job is
 * done.
 */
#include "net/engine/send_job_wnd.h"

#include "common/date_time_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine_handlers.h"
#include "net/engine_port.h"
#include "net/list_update_count.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "platform/clock.h"
#include "platform/message_box.h"

#include <ctime>
#include <vector>

namespace {

constexpr const char* kRetryQuestion = "发送失败，是否重试？";
constexpr int kAttachedListRoom = 8192;

}  // namespace

CSendJobWnd::CSendJobWnd() = default;

CSendJobWnd::~CSendJobWnd()
{
    // Destroying the window also ends its resend timer, so no tick can reach a job that is being
    // destroyed.
    DestroyWindow();
    CNodeList::Unlink(this);
}

LRESULT CSendJobWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kSendJobResendTimer) {
        OnTimer(wParam);
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CSendJobWnd::Prepare(CMsgManager* manager, const CBuddyList*, CSettings* settings, MessageHook*,
                          const MsgPacket* messageTemplate, CFileShareManager* shares, HWND owner,
                          SendJobEngineLinks engine)
{
    m_engine = std::move(engine);
    m_pMsgManager = manager;
    m_pSettings = settings;
    m_pFileShareManager = shares;
    m_hOwner = owner;
    // Without a template the job starts from an empty packet. The packet number drawn below is
    // replaced by a fresh one in SendText.
    m_messagePacket = messageTemplate != nullptr ? *messageTemplate : MsgPacket{};
    if (manager != nullptr) m_nPacketNo = static_cast<LONG>(manager->NextPacketNumber());
    m_dwTimerState = 0;
    m_nFinishedHalves = 0;
}

// Only the pointer is kept, so the record has to stay alive for as long as the job uses it.
void CSendJobWnd::AddRecipient(BuddyRecord* buddy)
{
    m_recipients.push_back(buddy);
}

void CSendJobWnd::CreateRecipientStates(int count)
{
    // Clearing first makes every state new; resize alone would keep those of an earlier call. A
    // negative count is treated as 0, and SendText then refuses to send.
    m_sendStates.clear();
    m_sendStates.resize(count > 0 ? count : 0);
}

// FALSE means that nothing was sent, no timer was started and no half was counted. Once the first
// round is out the result is TRUE, whether or not anyone has acknowledged it.
BOOL CSendJobWnd::SendText(const std::string& text, const std::vector<std::string>& filePaths, BOOL several,
                           BOOL picturesFollow, BOOL variant, BOOL fromPlugin)
{
    if (m_pSettings == nullptr || m_pMsgManager == nullptr) return FALSE;
    m_nPacketNo = static_cast<LONG>(m_pMsgManager->NextPacketNumber());
    m_dwCommand = kCommandMessageWithCheck;
    if (ListUpdateCount > 0) {
        MessageBox(nullptr, "正忙...正稍候重试!", "", MB_OK);
        return FALSE;
    }
    if (variant) m_dwCommand |= kOptionAutomatic;
    if (fromPlugin) m_dwCommand |= kOptionFromPlugin;
    if (m_pSettings->SendRecvMsg != 0) m_dwCommand |= kOptionSealedReadCheck;
    if (m_sendStates.empty()) {
        MessageBox(nullptr, "错误，发送用户数为零，请刷新重试", "", MB_OK);
        return FALSE;
    }
    TransferHandler* transfers = m_engine.transfers ? m_engine.transfers() : nullptr;
    // The offer is registered before the recipients are set up, whose datagrams carry its option.
    std::string offer;
    if (!filePaths.empty() && transfers != nullptr) {
        int unlisted = 0;
        // The offer is registered under the packet number drawn above. An empty offer leaves the
        // attachment option unset and the text still goes out; files that found no room are only
        // counted and reported to the user.
        offer = transfers->RegisterOffer(static_cast<DWORD>(m_nPacketNo), filePaths, m_recipients, kAttachedListRoom,
                                         &unlisted);
        if (!offer.empty()) m_dwCommand |= IPMSG_FILEATTACHOPT;
        if (unlisted > 0)
            MessageBox(GetSafeHwnd(),
                       "因发送文件数量太多，超过缓冲区大小，共有 " + std::to_string(unlisted) + " 个文件末发送成功!",
                       "提示", MB_OK | MB_ICONINFORMATION);
    }
    m_dwTimerState = kJobTimerStopped;
    CopyStringN(m_messagePacket.data, text.c_str(), kMaxPacketSize);
    // Read back from the packet's buffer, so that the chat log shows the text as the packet holds
    // it.
    m_strSendText = m_messagePacket.data;
    if (several) m_dwCommand |= kOptionMultiRecipient;
    // Each recipient needs a state of its own, so the shorter list sets the limit: with 3
    // recipients and 2 states, only the first 2 are set up.
    const std::size_t paired = std::min(m_recipients.size(), m_sendStates.size());
    SetUpRecipients(m_recipients.data(), static_cast<int>(paired));
    m_strExtension = offer;
    SendRound();

    m_dwTimerState = kJobTimerRunning;
    // When pictures follow, the first wait is six times as long: a setting of 1000 ms gives 6000
    // ms. If the timer cannot be started, no tick will ever end the text half, so it is counted
    // here.
    if (SetTimer(kSendJobResendTimer, m_pSettings->RETRYMSEC_STR * (picturesFollow ? 6 : 1)) == 0)
        CountFinishedHalf();
    const std::string textLine = "  " + m_strSendText + "\n";
    // The chat log is kept by the windows above the engine that owns the job.
    EnginePort* port = m_engine.port ? m_engine.port() : nullptr;
    for (BuddyRecord* buddy : m_recipients) {
        if (buddy == nullptr || port == nullptr) continue;
        const std::string header = std::string(buddy->displayName) + " " + FormatLocalNow("%H:%M:%S") + "\n";
        port->WriteChatLogPair(*buddy, buddy->displayName, buddy->peerGroup, buddy->identity,
                                        m_chatFont, header, m_chatFont, textLine);
    }
    return TRUE;
}

void CSendJobWnd::SendPictures(const std::vector<DWORD>& pictureIds, PictureSource* inputBox)
{
    std::vector<const HostId*> extended;
    // Only recipients with a nonzero extensionLevel get the pictures. With none of them, each
    // picture is still prepared and handed to PictureSent, but no pass is sent.
    for (const BuddyRecord* buddy : m_recipients)
        if (buddy != nullptr && buddy->extensionLevel != 0) extended.push_back(buddy);
    if (inputBox != nullptr && m_pMsgManager != nullptr && !m_recipients.empty()) {
        for (DWORD id : pictureIds) {
            PictureSendJob job;
            job.pictureId = id;
            if (!inputBox->PreparePicture(id, job)) continue;
            if (!extended.empty()) SendPicturePass(*m_pMsgManager, job, extended);
            inputBox->PictureSent(job);
        }
    }
    // Counted also when nothing could be sent: otherwise the job would never be deleted.
    CountFinishedHalf();
}

void CSendJobWnd::CountFinishedHalf()
{
    // Comparing with exactly 2 posts the message once, even if a further half were counted. It is
    // posted, not sent, so the owner's handler does not run inside this call while the job is
    // still in use.
    if (++m_nFinishedHalves == 2 && m_hOwner != nullptr)
        ::PostMessage(m_hOwner, WM_SEND_JOB_DONE, 0, reinterpret_cast<LPARAM>(this));
}

void CSendJobWnd::OnTimer(UINT_PTR)
{
    if (AllRecipientsAcknowledged()) {
        KillTimer(kSendJobResendTimer);
        // KillTimer does not remove a WM_TIMER already in the queue, so a late tick can still
        // arrive here; the state keeps it from counting the half twice.
        if (m_dwTimerState != kJobTimerStopped) {
            m_dwTimerState = kJobTimerStopped;
            CountFinishedHalf();
        }
        return;
    }
    // The count is compared before it is raised, so one more round goes out than the setting says:
    // with 3, counts 0 to 3 each send a round, and the fifth tick asks the user.
    if (m_pSettings != nullptr && m_dwRetryCount++ <= static_cast<DWORD>(m_pSettings->RETRYMAX_STR)) {
        SendRound();
        return;
    }
    m_dwRetryCount = 0;
    // The message box runs its own message loop, in which a live timer would go on ticking and
    // open more boxes.
    KillTimer(kSendJobResendTimer);
    const int answer = MessageBox(nullptr, BuildRetryQuestion(), "提示", MB_RETRYCANCEL | MB_ICONINFORMATION);
    // Acknowledgements can arrive while the box is open, so they are checked again before
    // resending. Cancel, a completed delivery or a timer that fails to start all end the text half
    // below.
    if (answer == IDRETRY && !AllRecipientsAcknowledged() && m_pSettings != nullptr) {
        m_dwRetryCount = 0;
        SendRound();
        m_dwTimerState = kJobTimerRunning;
        if (SetTimer(kSendJobResendTimer, m_pSettings->RETRYMSEC_STR) != 0) return;
    }
    CountFinishedHalf();
}

std::string CSendJobWnd::BuildRetryQuestion() const
{
    const std::size_t room = kMaxPacketSize - 1;
    std::string question;
    for (const BuddyRecord* buddy : UnconfirmedRecipients()) {
        const std::string line = std::string(buddy->displayName) + "[" + buddy->hostName + "]\r\n";
        // The closing question is counted in with each line, so it always fits. The first line
        // that would pass the limit ends the list, and names are never cut in the middle.
        if (question.size() + line.size() + std::strlen(kRetryQuestion) > room) break;
        question += line;
    }
    return question + kRetryQuestion;
}
