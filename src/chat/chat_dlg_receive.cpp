// A received message as the user sees it in the one-to-one window: what the intake lets through (its
// header line, the body in the sender's font and the notice about offered files), shown at once or,
// for a sender the user had not opened yet, when the chat opens. System lines of every subsystem go
// through AddNoticeLine.
#include "chat/chat_dlg.h"
#include "chat/chat_links.h"
#include "chat/received_message_intake.h"
#include "common/string_helpers.h"
#include "net/packet_texts.h"

namespace {

constexpr COLORREF kReceivedHeaderColour = 0xFF0000;

}  // namespace

BOOL CChatDlg::ShowRecvMessage(const MsgPacket* packet, BOOL blockSpam, BOOL showTip)
{
    if (packet == nullptr) return FALSE;
    if (!IsInitialized()) Attach(EngineContext());
    const TakenMessage taken = TakeInReceivedMessage(*packet, m_recvPacket, blockSpam, showTip, Conversation());
    if (taken.verdict != IntakeVerdict::kUnknownSender)
        m_strLastRecvText = std::string(TrimWhiteSpace(PacketBodyText(m_recvPacket)));
    if (taken.verdict != IntakeVerdict::kShown) return FALSE;
    if (taken.awaitsReadNotice) RememberSealedMessage(*packet);
    ShowTakenMessage(*packet, taken);
    return TRUE;
}

ChatConversation CChatDlg::Conversation() const
{
    return {m_pSettings, m_pBuddyList, m_pMsgManager, m_peers.size() == 1 ? m_peers.front() : nullptr};
}

void CChatDlg::ShowTakenMessage(const MsgPacket& received, const TakenMessage& taken)
{
    // A sender becomes a recent contact when its window takes the message: a flood of unseen senders
    // does not rewrite the stored list once for each.
    if (const ChatLinks& links = GetChatLinks(); links.addRecentContact && !m_peers.empty())
        links.addRecentContact(m_peers.front(), ContactBy::kHearing);
    const std::string body = PacketBodyText(m_recvPacket);
    m_strLastRecvText = std::string(TrimWhiteSpace(body));
    if (!taken.header.empty()) {
        ChatFont headerFont = m_noticeFont;
        headerFont.color = kReceivedHeaderColour;
        InsertTextInFont(headerFont, taken.header, FALSE, kPicturesReceived);
        InsertBodyWithTrailer("  " + body + "\n", FALSE, kPicturesReceived);
    }
    // A refused offer is not announced: the receiver told the user of the refusal once.
    if (!taken.fileNotice.empty() && TakeFileOffer(received)) {
        m_strFileNotice = taken.fileNotice;
        ShowNoticeLine(taken.fileNotice, kNoticeLineColor, FALSE);
    }
}

void CChatDlg::AddNoticeLine(const std::string& text, BOOL show, COLORREF colour)
{
    if (GetSafeHwnd() == nullptr) return;
    ShowNoticeLine(text, colour, TRUE);
    if (show) ShowAndActivate(FALSE);
}

void CChatDlg::ShowNoticeLine(const std::string& text, COLORREF colour, BOOL log)
{
    InsertTextInFont(NoticeLineFont(m_noticeFont, colour), NoticeLineText(text), log, kPicturesFromInput);
}
