/*
 * Ties one engine at a time to the shell's group views, group rules, port and companions, and
 * unties it again. Connect builds the parts in a local Connection and stores it only once they are
 * registered, so the getters for the parts give null until then. Disconnect takes the way back:
 * notice links, companions, port, then the parts themselves. The popup's links need both a panel
 * and a connection, so they are given in a call of their own and taken back before either of the
 * two changes.
 */
#include "app/engine_shell.h"

#include "app/app_group_views.h"
#include "app/engine_companions.h"
#include "app/group_window_registry.h"
#include "controls/notice_popup_dlg.h"
#include "groups/group_commands.h"
#include "groups/group_engine_context.h"
#include "groups/group_notice_links.h"
#include "groups/group_panel_dlg.h"
#include "groups/group_store.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "media/picture_receiver.h"
#include "net/msg_engine.h"
#include "transfer/file_share_manager.h"

// The companions go first, taking the handlers back: the picture receiver shows in the group views.
struct EngineShell::Connection {
    explicit Connection(MsgEngine& made) : engine(made) {}
    MsgEngine& engine;
    // The order of these members matters: the rules and the port are built over the views, so
    // freeing in reverse order lets the views go last.
    std::unique_ptr<CAppGroupViews> groupViews;
    std::unique_ptr<CGroupCommands> groupCommands;
    std::unique_ptr<CAppEnginePort> port;
    std::unique_ptr<EngineCompanions> companions;
};

EngineShell::EngineShell(Parts parts) : m_parts(std::move(parts))
{
}

EngineShell::~EngineShell()
{
    // Without a connection this returns at once, so a shell that already let its engine go does
    // not touch it again.
    Disconnect();
}

// Looked up anew at each call, as the views get it through a lambda: the panel may be set or
// changed after the engine was connected.
GroupTreeView* EngineShell::GroupTree() const
{
    CBuddyPanelDlg* panel = m_parts.access.Panel();
    CGroupPanelDlg* groups =
        panel != nullptr && panel->m_pMainDlg != nullptr ? panel->m_pMainDlg->GroupPanel() : nullptr;
    return groups != nullptr && groups->GetSafeHwnd() != nullptr ? groups : nullptr;
}

void EngineShell::Connect(MsgEngine& engine)
{
    // A second engine replaces the first, whose registrations must be taken back while the old
    // parts still exist.
    Disconnect();
    auto connection = std::make_unique<Connection>(engine);
    connection->groupViews = std::make_unique<CAppGroupViews>(
        m_parts.groupWindows, m_parts.access, engine.Hosts(), [this] { return GroupTree(); });
    connection->groupCommands = std::make_unique<CGroupCommands>(GroupEngineContextOf(engine), m_parts.groups,
                                                                 *connection->groupViews);
    connection->port =
        std::make_unique<CAppEnginePort>(engine, m_parts.access, *connection->groupViews, m_parts.port);
    // The engine gets a plain pointer and the connection keeps the ownership, so Disconnect must
    // clear it before the connection is freed.
    engine.SetPort(connection->port.get());
    engine.SetMarkedByUser(m_parts.markedByUser);
    connection->companions = std::make_unique<EngineCompanions>(engine, *connection->groupCommands);
    engine.Shares()->SetOfferDropsHandler(
        [this](const SourceDrops& dropped) { m_offerDrops.Count(dropped); });
    // Taken out for the lambdas below, as the local pointer is moved from further down; the views
    // themselves stay at the same address.
    CAppGroupViews* views = connection->groupViews.get();
    GroupStore& groups = m_parts.groups;
    connection->companions->PictureReceiver().SetDropsHandler(
        [this](const SourceDrops& dropped) { m_pictureDrops.Count(dropped); });
    connection->companions->PictureReceiver().SetGroupTarget(
        {[&groups](DWORD groupId) { return groups.Holds(groupId); },
         [views](DWORD groupId) { return views->FindGroupWindow(groupId); }});
    m_connection = std::move(connection);
    m_parts.access.m_engine = &engine;
}

void EngineShell::Disconnect()
{
    if (m_connection == nullptr) return;
    // The links lead to the group rules and views freed below, so they go first.
    TakeBackGroupNoticeLinks();
    MsgEngine& engine = m_connection->engine;
    m_connection->companions.reset();
    engine.SetPort(nullptr);
    engine.SetMarkedByUser(nullptr);
    m_connection.reset();
    m_parts.access.m_engine = nullptr;
}

void EngineShell::SetPanel(CBuddyPanelDlg* panel)
{
    // Done before the switch, while Panel() still gives the panel whose popup holds the links.
    TakeBackGroupNoticeLinks();
    m_parts.access.m_panel = panel;
}

// The panel's window is set up: its notice popup takes the rooms' links.
void EngineShell::GiveGroupNoticeLinks()
{
    CBuddyPanelDlg* panel = m_parts.access.Panel();
    CNoticePopupDlg* popup = panel != nullptr ? panel->NoticePopup() : nullptr;
    // Too early a call changes nothing and leaves the flag false, so it can be repeated once the
    // popup and the connection are there.
    if (popup == nullptr || m_connection == nullptr) return;
    RegisterGroupNoticeLinks(popup->Links(), *m_connection->groupCommands, *m_connection->groupViews);
    m_noticeLinksGiven = true;
}

void EngineShell::TakeBackGroupNoticeLinks()
{
    if (!m_noticeLinksGiven) return;
    // The flag makes a second call harmless; a popup that is already gone needs nothing taken
    // back.
    m_noticeLinksGiven = false;
    CBuddyPanelDlg* panel = m_parts.access.Panel();
    if (CNoticePopupDlg* popup = panel != nullptr ? panel->NoticePopup() : nullptr)
        UnregisterGroupNoticeLinks(popup->Links());
}

CAppGroupViews* EngineShell::GroupViews() const
{
    return m_connection != nullptr ? m_connection->groupViews.get() : nullptr;
}

CGroupCommands* EngineShell::GroupCommands() const
{
    return m_connection != nullptr ? m_connection->groupCommands.get() : nullptr;
}

EngineCompanions* EngineShell::Companions() const
{
    return m_connection != nullptr ? m_connection->companions.get() : nullptr;
}
