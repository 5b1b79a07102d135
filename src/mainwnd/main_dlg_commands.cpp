// The main window's menu commands and the states of their items.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/messenger_app.h"
#include "mainwnd/quit_signals.h"
#include "mainwnd/recent_contacts.h"

namespace {

// The status items: invisible, else online at index 0, else the away status of the index.
bool IsCurrentStatus(const CSettings& settings, UINT id)
{
    const bool invisible = (settings.StatusValue & kStatusInvisible) != 0;
    if (id == ID_STATUS_INVISIBLE) return invisible;
    if (id == ID_STATUS_ONLINE) return !invisible && settings.StatusIndex == 0;
    return settings.StatusIndex != 0 && static_cast<UINT>(settings.StatusIndex) == id - ID_STATUS_ONLINE;
}

}  // namespace

void CMainDlg::OnCommand(UINT id)
{
    if (id == ID_APP_QUIT) {
        QuitRun();
    } else if (id == ID_SHOW_MAIN_WINDOW) {
        ShowFromTray();
    } else if (id == ID_TRANSFER_MONITOR) {
        if (CMessengerApp::Current() != nullptr) CMessengerApp::Current()->ShowTransferMonitor();
    } else if (id >= ID_RECENT_CONTACT_FIRST && id < ID_RECENT_CONTACT_FIRST + kRecentContactItems) {
        // The buddy panel opens its recent contacts.
        if (BuddyPanel() != nullptr && BuddyPanel()->GetSafeHwnd() != nullptr)
            BuddyPanel()->SendMessage(WM_COMMAND, id);
    } else {
        SetUserStatus(id);
    }
}

CommandState CMainDlg::OnUpdateCommand(UINT id) const
{
    const CSettings* settings = BuddyPanel() != nullptr ? BuddyPanel()->m_pSettings : nullptr;
    if (id == ID_APP_QUIT || id == ID_SHOW_MAIN_WINDOW) return {true, false};
    if (id == ID_TRANSFER_MONITOR) return {BuddyPanel() != nullptr && BuddyPanel()->m_pFileShareManager != nullptr, false};
    if (id >= ID_STATUS_ONLINE && id <= ID_STATUS_INVISIBLE)
        return {settings != nullptr, settings != nullptr && IsCurrentStatus(*settings, id)};
    if (id >= ID_RECENT_CONTACT_FIRST && id < ID_RECENT_CONTACT_FIRST + kRecentContactItems) {
        // An item without a contact reads "(无)" and has nothing to open.
        const std::size_t index = id - ID_RECENT_CONTACT_FIRST;
        const bool known = settings != nullptr && BuddyPanel()->GetSafeHwnd() != nullptr &&
                           index < settings->LASTPERSON_STR.size() && index < settings->lastPersonKeys.size();
        return {known, false};
    }
    // The other commands of the menus belong to windows and dialogs the program does not have yet.
    return {false, false};
}
