#pragma once
// What the main window and the buddy panel ask of the application shell above them: the run's start,
// the windows the shell keeps (chat, group and multi-person windows, the tool windows), the group
// rooms, the plug-ins' root and the notice page. The shell implements it and hands it to the panel it
// makes; the main window and the other objects of this folder reach it through their panel. Every call
// has a quiet default: a panel without a shell (a test's) finds no windows and opens none.
#include "net/engine_modes.h"
#include "platform/win_types.h"
#include "settingsui/opacity_kind.h"

#include <functional>
#include <optional>
#include <string>

class CChatDlg;
class CGroupChatDlg;
class CGroupCommands;
class CMainDlg;
class CMultiChatDlg;
class CNodeList;
class CTKRoot;
class GroupStore;
class GroupViewsPort;
struct BuddyRecord;
class QWidget;

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Whether the program was started with the session.
    virtual BOOL AutoStarted() const { return FALSE; }
    // The main window, once it is set up.
    virtual void SetMainWindow(CMainDlg*) {}
    virtual CMainDlg* MainWindow() const { return nullptr; }
    virtual CTKRoot* PluginRoot() const { return nullptr; }

    // The buddy's head photo added to the head images: its 32 x 32 image number with the photo's id in
    // *photoId, 0 when there is none. And whether the identity has a personal picture (its id, or 0).
    virtual int LoadHeadPhoto(const std::string& /*identity*/, DWORD* /*photoId*/) { return 0; }
    virtual DWORD FindHeadPicture(const std::string& /*identity*/) const { return 0; }

    // The group rooms the user holds, and the views and rules the shell keeps for its engine.
    virtual BOOL HasGroupRooms() const { return FALSE; }
    virtual GroupStore* Groups() { return nullptr; }
    virtual GroupViewsPort* GroupViews() const { return nullptr; }
    virtual CGroupCommands* GroupCommands() const { return nullptr; }

    // The chat windows: found (and made and shown as the modes say); the open ones, oldest first.
    virtual CChatDlg* OpenChatWindow(BuddyRecord*, ChatShowMode, ChatCreateMode = ChatCreateMode::kNone)
    {
        return nullptr;
    }
    virtual const CNodeList* ChatWindows() const { return nullptr; }
    // The open group windows, oldest first.
    virtual const CNodeList* GroupWindows() const { return nullptr; }
    virtual void ForEachGroupChat(const std::function<void(CGroupChatDlg&)>&) {}
    // The multi-person window opened with that preselection (see the shell); the window while it
    // exists; the window while it exists and is seen.
    virtual CMultiChatDlg* OpenMultiChat(DWORD /*groupId*/, const std::string& /*groupName*/, BOOL /*autoGroup*/,
                                         const std::string& /*recipients*/)
    {
        return nullptr;
    }
    virtual CMultiChatDlg* MultiChat() const { return nullptr; }
    virtual CMultiChatDlg* VisibleMultiChat() const { return nullptr; }

    // The tool windows. The window of everybody's shares that need no password, where the shell has one.
    virtual BOOL CanShowPublicShares() const { return FALSE; }
    virtual void ShowPublicShares() {}
    virtual void ShowTransferMonitor() {}
    virtual void OpenChatLogViewer() {}
    virtual void OpenDayPlan() {}
    virtual void OpenSubnetIpEditor() {}
    // The send-to-address dialog with the address (host order; 0 empties it).
    virtual void OpenSendToIp(DWORD) {}
    // Opacity by kind of window: a window registered under its kind takes each new alpha of the kind
    // while it lives (see the shell).
    virtual void RegisterOpacityWindow(OpacityKind, QWidget*) {}
    virtual void ApplyOpacity(OpacityKind, int /*alpha*/) {}

    // The notice page: written afresh (it becomes available), or recoloured to the background (none:
    // the default); the chat and group windows that show it load it again. And a chat link of the web
    // notice, which new chat windows take in turn.
    virtual void NoticePageWritten() {}
    virtual void RecolorNoticePage(std::optional<COLORREF> /*background*/) {}
    virtual void AddNewsLink(DWORD /*id*/, const std::string& /*caption*/, const std::string& /*address*/) {}
};

// The quiet shell, for a panel without one.
ShellServices& NoShell();
