// The chat window's picture buttons: a picture file put into the input box.
#include "chat/chat_dlg.h"

#include "chat/picture_file_insert.h"

void CChatDlg::RegisterPictureCommands()
{
    m_commands.Add(kChatSendPicture, 0,
                   [this](UINT) { InsertChosenPictureFile(GetSafeHwnd(), m_editInput, m_pSettings); });
}
