// The chat window's picture buttons: a picture file or a picked face put into the input box.
#include "chat/chat_dlg.h"

#include "chat/face_picking.h"
#include "chat/picture_file_insert.h"
#include "net/message_commands.h"

void CChatDlg::RegisterPictureCommands()
{
    m_commands.Add(kChatSendPicture, 0,
                   [this](UINT) { InsertChosenPictureFile(GetSafeHwnd(), m_editInput, m_pSettings); });
    m_commands.Add(kChatFaces, 0, [this](UINT) { OnFacePicker(); });
}

void CChatDlg::OnFacePicker()
{
    if (m_peers.empty()) return;
    // A peer of this program reads emoticons as their codes; others get them as pictures.
    const BOOL useValue = (m_peers.front()->status & kStatusFaceCodes) != 0;
    OpenFacePicker(m_pFacePicker, m_btnFaces, m_editInput, m_pSettings, useValue,
                   [this] { return m_bDoodleMode ? &m_doodle.Board() : nullptr; });
}
