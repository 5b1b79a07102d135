// Sending from the group window: the input box goes to the room as one enciphered group text, once to
// the multicast group and once more to every member of the member list, echoed in the view and logged.
// Nothing waits for receipts: group texts are never acknowledged.
#include "groups/group_chat_dlg.h"

#include "chat/chat_links.h"
#include "chat/tagged_view_insert.h"
#include "common/settings.h"
#include "groups/group_chat_links.h"
#include "groups/group_commands.h"
#include "groups/group_chat_texts.h"
#include "net/buddy_notice.h"
#include "net/font_tag.h"
#include "net/msg_manager.h"

#include <QSignalBlocker>

#include <vector>

namespace {

// OnSend turns the input box into one body text and a list of picture ids, shows and logs the
// text, then sends the text before the pictures. The box is both source and state: a doodle is
// moved into it first, and it is cleared only after SendPicture has looked up the pictures in it.
// SendGroupText builds one packet and uses it for the multicast group and for the members on the
// unicast list.
ChatFont InColour(ChatFont font, COLORREF colour)
{
    font.color = colour;
    return font;
}

}  // namespace

void CGroupChatDlg::WriteGroupLog(const std::string& displayName, const std::string& groupName,
                                  const ChatFont& headingFont, const std::string& heading, const ChatFont& textFont,
                                  const std::string& text)
{
    // Heading and text go in one call, each with its own font; without the link nothing is logged.
    const ChatLinks& links = GetChatLinks();
    if (!links.writeChatLogPair) return;
    links.writeChatLogPair(GroupLogPeer(m_group.id), displayName, groupName, std::to_string(m_group.id), headingFont,
                           heading, textFont, text);
}

void CGroupChatDlg::OnSend()
{
    if (m_pMsgManager == nullptr) return;
    const GroupChatLinks& links = GetGroupChatLinks();
    // A room no longer held gets a system line, and the input stays in the box.
    if (links.holdsGroup && !links.holdsGroup(m_group.id)) {
        AddNoticeLine(kLeftGroupLine, kGroupSystemLineColour);
        return;
    }
    if (m_bDoodleMode && !m_doodle.MoveDrawingInto(m_editInput)) {
        AddNoticeLine("要发送的图片内容为空。", kGroupSystemLineColour);
        return;
    }
    std::string body;
    std::vector<DWORD> pictureIds;
    m_editInput.GetBodyText(body, pictureIds, FALSE);
    if (body.empty()) {
        ShowQuickReplyMenu();
        return;
    }

    const ChatFont headerFont = InColour(m_baseFont, kGroupOwnHeaderColour);
    const std::string header =
        GroupHeaderLine(GetOwnDisplayName(), m_pMsgManager->Identity().macText, CurrentTimeOfDay()) + "\n";
    // Built before the font trailer is added to body, so neither the view nor the log shows the
    // trailer.
    const std::string line = "  " + body + "\n";
    AppendStyledText(headerFont, header, FALSE, kTagPicturesFromInput);
    AppendStyledText(m_chatFont, line, FALSE, kTagPicturesFromInput);
    const std::string roomName = RecordText(m_group.name);
    WriteGroupLog(roomName, roomName, headerFont, header, m_chatFont, line);

    // A message in the standard font and colour goes without a trailer.
    if (!IsSameChatFont(m_chatFont, m_baseFont, TRUE)) body += MakeFontTrailer(m_chatFont);
    // The number is taken before SendGroupText builds its packet.
    m_dwLastPacketNo = m_pMsgManager->NextPacketNumber();
    SendGroupText(body);
    for (const DWORD id : pictureIds) SendPicture(id, &m_editInput);
    {
        // Blocks the box's signals while it is emptied, so the clearing is not reported as an
        // edit.
        const QSignalBlocker quiet(&m_editInput);
        m_editInput.ClearAndSetText("");
    }
    m_editInput.setFocus();
    // The window is hidden, not destroyed, so its members and sent-picture list remain.
    if (m_pSettings != nullptr && m_pSettings->SingleChatCloseWnd != 0) hide();
}

// The caller must have checked m_pMsgManager, which is dereferenced here. TRUE says only that the
// sends were made, not that anyone received the text.
BOOL CGroupChatDlg::SendGroupText(const std::string& text)
{
    m_dwLastCommand = kGroupTextCommand;
    const GroupPacket packet(*m_pMsgManager, m_dwLastCommand, FrameGroupText(m_group.id, text));
    packet.SendToMulticast();
    packet.SendToMembers(m_groupMembers);
    return TRUE;
}

void CGroupChatDlg::AppendStyledText(const ChatFont& font, const std::string& text, BOOL writeLog, int pictureSource)
{
    InsertTaggedMessage(&font, text, writeLog, pictureSource);
}

void CGroupChatDlg::AppendTrailerText(const std::string& text, BOOL writeLog, int pictureSource)
{
    // ReadFontTrailer changes the string it is given, hence the copy; what it leaves is shown in
    // the font it returns.
    std::string shown = text;
    const ChatFont font = ReadFontTrailer(shown, FontTrailerForm::LineFeed, m_baseFont);
    InsertTaggedMessage(&font, shown, writeLog, pictureSource);
}
