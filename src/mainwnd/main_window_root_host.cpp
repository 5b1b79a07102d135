#include "mainwnd/main_window_root_host.h"

#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/plugin_user_pick.h"
#include "net/msg_engine.h"
#include "net/send_job_order.h"
#include "plugins/tk_root.h"

#include <arpa/inet.h>

MainWindowRootHost::MainWindowRootHost(CMainDlg& window, CTKRoot& root) : m_window(window), m_root(root)
{
    m_root.SetHost(this);
}

MainWindowRootHost::~MainWindowRootHost()
{
    m_root.SetHost(nullptr);
}

std::vector<BuddyRecord*> MainWindowRootHost::KnownUsers() const
{
    std::vector<BuddyRecord*> users;
    const CBuddyPanelDlg* panel = m_window.BuddyPanel();
    if (panel == nullptr) return users;
    for (int i = 0; i < panel->Engine().Hosts().GetCount(); ++i) {
        if (BuddyRecord* buddy = panel->Engine().Hosts().GetAt(i)) users.push_back(buddy);
    }
    return users;
}

int MainWindowRootHost::HeadIconCount() const
{
    const CBuddyPanelDlg* panel = m_window.BuddyPanel();
    return panel != nullptr ? panel->Engine().Port().HeadIconCount() : 0;
}

bool MainWindowRootHost::DataFolder(std::string* folder) const
{
    const CBuddyPanelDlg* panel = m_window.BuddyPanel();
    if (panel == nullptr || panel->Engine().Settings() == nullptr) return false;
    *folder = FixedFieldText(panel->Engine().Settings()->SYSWORKDIR_STR);
    return true;
}

bool MainWindowRootHost::Identity(OwnHostInfo* identity) const
{
    const CBuddyPanelDlg* panel = m_window.BuddyPanel();
    if (panel == nullptr || panel->Engine().Settings() == nullptr || !panel->Engine().NetworkUp())
        return false;
    const LocalIdentity own = panel->Engine().Local();
    identity->nickname = FixedFieldText(panel->Engine().Settings()->NICKNAMESTR_STR);
    identity->loginName = own.userName;
    identity->hostName = own.hostName;
    identity->dottedAddress = FormatIpAddress(ntohl(own.address));
    identity->mac = own.macText;
    identity->port = ntohs(static_cast<std::uint16_t>(own.port & 0xFFFF));
    return true;
}

bool MainWindowRootHost::SendPluginMessage(const std::vector<BuddyRecord*>& recipients, const std::string& text,
                                           const std::vector<std::string>& files, bool several)
{
    CBuddyPanelDlg* panel = m_window.BuddyPanel();
    if (panel == nullptr || panel->GetSafeHwnd() == nullptr || !panel->Engine().NetworkUp())
        return false;
    SendJobOrder order;
    order.text = text;
    order.filePaths = files;
    order.several = several ? TRUE : FALSE;
    order.fromPlugin = TRUE;
    return panel->Engine().SendThroughJob(recipients, order) != FALSE;
}

HRESULT MainWindowRootHost::SelectUsers(const std::string& title, const std::string& preset,
                                        const std::string& group, long count, bool extendedOnly,
                                        std::string* result)
{
    return SelectUsersForPlugin(m_window.Shell(), title, preset, group, count, extendedOnly, result);
}

bool MainWindowRootHost::OpenChat(BuddyRecord* buddy)
{
    CBuddyPanelDlg* panel = m_window.BuddyPanel();
    return panel != nullptr && panel->OpenChatWith(buddy) != nullptr;
}

void MainWindowRootHost::RefreshUsers()
{
    if (CBuddyPanelDlg* panel = m_window.BuddyPanel(); panel != nullptr && panel->GetSafeHwnd() != nullptr)
        panel->PostRefresh();
}

std::uintptr_t MainWindowRootHost::MainWindow() const
{
    return reinterpret_cast<std::uintptr_t>(m_window.GetSafeHwnd());
}

void AnnounceSkinToPlugins(CTKRoot* root, const CSettings* settings)
{
    if (root == nullptr || settings == nullptr) return;
    root->FireOnSkinChange(static_cast<long>(settings->ChatMsgWndFrameClr), static_cast<long>(settings->ChatFontColor),
                           static_cast<long>(settings->ChatBkColor1), static_cast<long>(settings->ChatBkColor2));
}
