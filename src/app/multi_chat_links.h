#pragma once
// What the multi-person window asks of the application, answered from the buddy panel and the
// shell's services.
#include "chat/multi_chat_owner.h"

#include <memory>

class CBuddyPanelDlg;
class CFindBuddyDlg;
class EngineShellAccess;
class ShellServices;

class AppMultiChatLinks : public MultiChatOwner {
public:
    AppMultiChatLinks(ShellServices& shell, const EngineShellAccess& engines);
    ~AppMultiChatLinks() override;

    std::vector<BuddyRecord*> SelectedBuddies() override;
    bool IsGroupRoomMember(const std::string& key) override;
    CChatDlg* OpenChatWindow(BuddyRecord* buddy) override;
    void OpenChatWith(BuddyRecord* buddy) override;
    int LoadHeadPhoto(BuddyRecord& buddy) override;
    void ShowTransferMonitor() override;
    void RefreshBuddies() override;
    void FindInList(CUserListCtrl* list) override;

private:
    CBuddyPanelDlg* Panel() const;
    ShellServices& m_shell;
    const EngineShellAccess& m_engines;
    std::unique_ptr<CFindBuddyDlg> m_findDlg;  // the window's own find dialog, made on first use
};
