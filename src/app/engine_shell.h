#pragma once
// The shell's part of the engine it connects: the engine's port, the group views and the group rules
// (with the picture receiver), and the engine's companions, which register the group rules and
// themselves as the engine's handlers. One engine at a time; disconnecting takes them back and leaves
// the engine the quiet port. It also knows the buddy panel the engine is shown in. The shell's other
// parts reach the engine through it, and ask it whether the run is on.
#include "app/app_engine_port.h"
#include "app/drop_notice.h"
#include "net/buddy_record.h"

#include <QObject>

#include <functional>
#include <memory>

class CAppGroupViews;
class CBuddyPanelDlg;
class CGroupCommands;
class CMsgEngine;
class EngineCompanions;
class GroupStore;
class GroupTreeView;
class GroupWindowRegistry;

class EngineShell {
public:
    // What the parts connected to an engine are made over, all kept by the shell for its whole life.
    struct Parts {
        GroupStore& groups;
        GroupWindowRegistry& groupWindows;
        AppEnginePortParts port;
        std::function<bool(const HostId&)> markedByUser;  // the hosts the user marked (net/source_ledger.h)
    };
    explicit EngineShell(Parts parts);
    ~EngineShell();
    EngineShell(const EngineShell&) = delete;
    EngineShell& operator=(const EngineShell&) = delete;

    void Connect(CMsgEngine& engine);
    // The companions go first, taking the handlers back; then the engine reports to no port of the shell's.
    void Disconnect();
    CMsgEngine* Engine() const;
    // The run is on while the connected engine's window exists: it is made as the run starts, and it
    // goes first as the run ends (the buddy panel's window with it).
    bool RunOn() const;
    // The connected engine while the run is on; else null.
    CMsgEngine* RunningEngine() const { return RunOn() ? Engine() : nullptr; }

    // The buddy panel the engine is shown in (its views' side of the port, the unread queue, the
    // notices), while it exists; and that panel while its window exists.
    void SetPanel(CBuddyPanelDlg* panel);
    CBuddyPanelDlg* Panel() const { return m_panel; }
    CBuddyPanelDlg* LivePanel() const;
    // The panel's notice popup routes the rooms' links to the group rules, once its window is set up.
    void GiveGroupNoticeLinks();

    // The group views, the group rules and the companions of the connected engine; null without one.
    CAppGroupViews* GroupViews() const;
    CGroupCommands* GroupCommands() const;
    EngineCompanions* Companions() const;

private:
    struct Connection;
    void TakeBackGroupNoticeLinks();
    // The group tree is the main window's group panel, while its window exists.
    GroupTreeView* GroupTree() const;

    Parts m_parts;
    std::unique_ptr<Connection> m_connection;
    CBuddyPanelDlg* m_panel = nullptr;
    bool m_noticeLinksGiven = false;
    // What the engine's share-download offers dropped.
    QObject m_dropContext;
    DropNotice m_offerDrops{m_dropContext, kOfferDropTitle, OfferDropWords, [this] { return LivePanel(); }};
};
