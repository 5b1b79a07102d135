// The composing aids of the group window: the quick-reply menu that an empty Send opens (a reply is
// appended to the input box, not sent) and the emoticon commands.
#include "groups/group_chat_dlg.h"

namespace {

constexpr UINT kFirstEmoticon = 10000;
constexpr UINT kLastEmoticon = 10099;

}  // namespace

void CGroupChatDlg::ShowQuickReplyMenu()
{
    m_quickReplies.Show(m_pSettings, &m_btnSend, TK_MenuGroupQuickReply, [this](UINT id) { SendMessage(WM_COMMAND, id, 0); });
}

BOOL CGroupChatDlg::OnComposeCommand(UINT id)
{
    if (QuickReplyMenu::Run(id, m_pSettings, m_editInput, this)) return TRUE;
    if (id >= kFirstEmoticon && id <= kLastEmoticon) {
        m_editInput.InsertEmoticon(static_cast<int>(id - kFirstEmoticon), 0, FALSE, FALSE);
        return TRUE;
    }
    return FALSE;
}
