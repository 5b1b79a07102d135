// What the application shell adds to its engine: the engine's port, the group views and the group rules
// (with the picture receiver), and the engine's companions, which register the group rules and
// themselves as the engine's handlers.
#include "app/app_engine_port.h"
#include "app/app_group_views.h"
#include "app/engine_companions.h"
#include "app/messenger_app.h"
#include "controls/notice_popup_dlg.h"
#include "groups/group_commands.h"
#include "groups/group_engine_context.h"
#include "groups/group_notice_links.h"
#include "groups/group_panel_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "media/picture_receiver.h"
#include "transfer/file_share_manager.h"

CMessengerApp::EngineShell::EngineShell(CMsgEngine& made) : engine(made)
{
}

CMessengerApp::EngineShell::~EngineShell() = default;

// The group tree is the main window's group panel, while its window exists.
GroupTreeView* CMessengerApp::GroupTree() const
{
    const CBuddyPanelDlg* panel = BuddyPanel();
    CGroupPanelDlg* groups =
        panel != nullptr && panel->m_pMainDlg != nullptr ? panel->m_pMainDlg->GroupPanel() : nullptr;
    return groups != nullptr && groups->GetSafeHwnd() != nullptr ? groups : nullptr;
}

void CMessengerApp::ConnectEngine(CMsgEngine& engine)
{
    DisconnectEngine();
    auto shell = std::make_unique<EngineShell>(engine);
    shell->groupViews =
        std::make_unique<CAppGroupViews>(*this, engine.m_buddyList, [this] { return GroupTree(); });
    shell->groupCommands =
        std::make_unique<CGroupCommands>(GroupEngineContextOf(engine), m_groups, *shell->groupViews);
    shell->port = std::make_unique<CAppEnginePort>(*this, *shell->groupViews);
    engine.SetPort(shell->port.get());
    engine.m_markedByUser = [this](const HostId& host) { return IsMarkedByUser(host); };
    shell->companions = std::make_unique<EngineCompanions>(engine, *shell->groupCommands);
    engine.m_pFileShareManager->SetOfferDropsHandler(
        [this](const SourceDrops& dropped) { m_offerDrops.Count(dropped); });
    CAppGroupViews* views = shell->groupViews.get();
    shell->companions->PictureReceiver().SetGroupTarget(
        {[this](DWORD groupId) { return m_groups.Holds(groupId); },
         [views](DWORD groupId) { return views->FindGroupWindow(groupId); }});
    m_engineShell = std::move(shell);
}

// The companions go first, taking the handlers back; then the engine reports to no port of the shell's.
void CMessengerApp::DisconnectEngine()
{
    if (m_engineShell == nullptr) return;
    TakeBackGroupNoticeLinks();
    CMsgEngine& engine = m_engineShell->engine;
    m_engineShell->companions.reset();
    engine.SetPort(nullptr);
    engine.m_markedByUser = nullptr;
    m_engineShell.reset();
}

void CMessengerApp::SetBuddyPanel(CBuddyPanelDlg* panel)
{
    TakeBackGroupNoticeLinks();
    m_pBuddyPanel = panel;
}

// The panel's window is set up: its notice popup takes the rooms' links.
void CMessengerApp::GiveGroupNoticeLinks()
{
    CNoticePopupDlg* popup = m_pBuddyPanel != nullptr ? m_pBuddyPanel->NoticePopup() : nullptr;
    if (popup == nullptr || m_engineShell == nullptr) return;
    RegisterGroupNoticeLinks(popup->Links(), *m_engineShell->groupCommands, *m_engineShell->groupViews);
    m_noticeLinksGiven = true;
}

void CMessengerApp::TakeBackGroupNoticeLinks()
{
    if (!m_noticeLinksGiven) return;
    m_noticeLinksGiven = false;
    if (CNoticePopupDlg* popup = m_pBuddyPanel != nullptr ? m_pBuddyPanel->NoticePopup() : nullptr)
        UnregisterGroupNoticeLinks(popup->Links());
}

GroupViewsPort* CMessengerApp::GroupViews() const
{
    return m_engineShell != nullptr ? m_engineShell->groupViews.get() : nullptr;
}

CGroupCommands* CMessengerApp::GroupCommands() const
{
    return m_engineShell != nullptr ? m_engineShell->groupCommands.get() : nullptr;
}

EngineCompanions* CMessengerApp::Companions() const
{
    return m_engineShell != nullptr ? m_engineShell->companions.get() : nullptr;
}

CMsgEngine* CMessengerApp::ConnectedEngine() const
{
    return m_engineShell != nullptr ? &m_engineShell->engine : nullptr;
}

CBuddyPanelDlg* CMessengerApp::LiveBuddyPanel() const
{
    return m_pBuddyPanel != nullptr && m_pBuddyPanel->GetSafeHwnd() != nullptr ? m_pBuddyPanel : nullptr;
}
