// The information window of an online buddy, opened by its identity text.
#include "app/messenger_app.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/user_info_dlg.h"
#include "net/msg_engine.h"

void CMessengerApp::ShowUserInfo(const std::string& identity)
{
    const std::string key(TrimRightWhiteSpace(identity));
    if (key.empty() || m_pMainWnd == nullptr) return;
    CBuddyPanelDlg* panel = m_engineAccess.Panel();
    BuddyRecord* buddy = panel != nullptr ? panel->FindBuddyByIdentity(key) : nullptr;
    if (buddy == nullptr) return;
    // A snapshot in a window of its own, freed when it closes.
    auto* window = new CUserInfoDlg(DescribeUserInfo(*buddy, panel->Engine().Settings()));
    window->show();
}
