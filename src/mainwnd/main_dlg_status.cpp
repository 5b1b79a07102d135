// The user status commands: online, the eight away statuses and invisible.
#include "common/settings.h"
#include "common/settings_keys.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "net/message_commands.h"

void CMainDlg::SetUserStatus(UINT id)
{
    CSettings* settings = BuddyPanel() != nullptr ? BuddyPanel()->m_pSettings : nullptr;
    if (settings == nullptr || id < ID_STATUS_ONLINE || id > ID_STATUS_INVISIBLE) return;
    DWORD announcement = kCommandBrEntry;
    if (id == ID_STATUS_ONLINE || id == ID_STATUS_INVISIBLE) {
        settings->StatusIndex = 0;
        settings->ABSENCECHECK_STR = 0;
        if (id == ID_STATUS_INVISIBLE)
            settings->StatusValue |= kStatusInvisible;
        else
            settings->StatusValue &= ~kStatusInvisible;
    } else {
        settings->StatusIndex = static_cast<int>(id - ID_STATUS_ONLINE);
        settings->AbsenceIndex = settings->StatusIndex - 1;
        settings->ABSENCECHECK_STR = 1;
        settings->StatusValue &= ~kStatusInvisible;
        announcement = kCommandBrAbsence;
    }
    BuddyPanel()->BroadcastCommand(announcement);
    m_pTray->UpdateStatusIcon(TRUE, TRUE, FALSE);
    settings->Save(kSaveMainValues, TRUE, FALSE);
}
