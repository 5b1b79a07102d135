#pragma once
// The shell's part of the engine it connects: the engine's port, the group views and the group rules
// (with the picture receiver), and the engine's companions, which register the group rules and
// themselves as the engine's handlers. One engine at a time; disconnecting takes them back and leaves
// the engine the quiet port. It also knows the buddy panel the engine is shown in. The shell's other
// parts reach the engine, and ask whether the run is on, through what it keeps current of them
// (app/engine_shell_access.h).
#include "app/app_engine_port.h"
#include "app/drop_notice.h"
#include "app/engine_shell_access.h"
#include "net/buddy_record.h"

#include <QObject>

#include <functional>
#include <memory>

class CAppGroupViews;
class CBuddyPanelDlg;
class CGroupCommands;
class MsgEngine;
class EngineCompanions;
class GroupStore;
class GroupTreeView;
class GroupWindowRegistry;

class EngineShell {
public:
    // What the parts connected to an engine are made over, all kept by the shell for its whole life.
    struct Parts {
        EngineShellAccess& access;  // the engine and the panel, as this shell connects and sets them
        GroupStore& groups;
        GroupWindowRegistry& groupWindows;
        AppEnginePortParts port;
        std::function<bool(const HostId&)> markedByUser;  // the hosts the user marked (net/source_ledger.h)
    };
    explicit EngineShell(Parts parts);
    ~EngineShell();
    EngineShell(const EngineShell&) = delete;
    EngineShell& operator=(const EngineShell&) = delete;

    void Connect(MsgEngine& engine);
    // The companions go first, taking the handlers back; then the engine reports to no port of the shell's.
    void Disconnect();
    // The connected engine, the run, and the buddy panel the engine is shown in.
    const EngineShellAccess& Access() const { return m_parts.access; }
    void SetPanel(CBuddyPanelDlg* panel);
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
    bool m_noticeLinksGiven = false;
    // What the engine's share-download offers dropped.
    QObject m_dropContext;
    DropNotice m_offerDrops{m_dropContext, kOfferDropTitle, OfferDropWords,
                            [this] { return m_parts.access.LivePanel(); }};
    // What the received pictures' folder and the head photos dropped.
    DropNotice m_pictureDrops{m_dropContext, kPictureDropTitle, PictureDropWords,
                              [this] { return m_parts.access.LivePanel(); }};
};
