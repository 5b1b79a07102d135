// Every line of the message view goes through one inserter: the text in a font, face codes and
// picture tags shown as pictures, and, for the window's one peer, the line queued for the chat log.
#include "chat/chat_dlg.h"
#include "chat/tagged_view_insert.h"
#include "chat/received_message_intake.h"
#include "net/font_tag.h"

void CChatDlg::InsertTextInFont(const ChatFont& font, const std::string& text, BOOL log, int source)
{
    InsertTaggedBody(&font, text, log, source);
}

void CChatDlg::InsertBodyWithTrailer(const std::string& text, BOOL log, int source)
{
    std::string body = text;
    const ChatFont font = ReadFontTrailer(body, FontTrailerForm::LineFeed, m_noticeFont);
    InsertTaggedBody(&font, body, log, source);
}

void CChatDlg::ReplacePicturePlaceholderFile(const std::string& path, DWORD pictureId)
{
    m_viewMsg.ReplacePictureWithFile(path, pictureId);
}

void CChatDlg::ShowPictureLost(DWORD pictureId)
{
    m_viewMsg.ShowPictureLost(pictureId);
}

void CChatDlg::InsertTaggedBody(const ChatFont* font, const std::string& text, BOOL log, int source)
{
    AppendTaggedText(m_viewMsg, &m_editInput, m_pSettings, *font, text, source);

    if (log == FALSE || m_peers.size() != 1) return;
    LogChatLine(*m_peers.front(), *font, text);
}
