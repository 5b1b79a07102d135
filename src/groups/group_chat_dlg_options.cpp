// The group window's send options behind its "↓" button: the send key, Esc, closing after sending and
// clearing the view on close. Read receipts, releasing on close and forwarding have no meaning in a
// room and stay greyed; only the close-after-send choice is saved at once.
#include "chat/send_options_menu.h"
#include "common/settings.h"
#include "groups/group_chat_dlg.h"

namespace {

const SendOptionSet kRoomOptions = {&CSettings::SingleChatCloseWnd, false, true};

}  // namespace

void CGroupChatDlg::ShowSendOptions()
{
    const CSettings* settings = m_pSettings;
    if (const UINT id = TrackSendOptionsMenu(TK_MenuGroupSendOptions, [settings](QMenu* menu) {
            UpdateMenuStates(menu,
                             [settings](UINT item) { return SendOptionState(settings, kRoomOptions, item); });
        }))
        OnCommand(id);
}

BOOL CGroupChatDlg::OnSendOptionCommand(UINT id)
{
    if (id == kChatSendOptions) {
        ShowSendOptions();
        return TRUE;
    }
    if (m_pSettings == nullptr || !SwitchSendOption(*m_pSettings, kRoomOptions, id)) return FALSE;
    if (id == kSendOptionEnterSends || id == kSendOptionCtrlEnterSends) RebuildTooltips();
    if (id == kSendOptionCloseAfterSend) m_pSettings->Save(1, TRUE, FALSE);
    return TRUE;
}
