// "发送文件" and "发送文件夹" of the buddy menu: the chosen files, or the chosen folder, join the send list
// of the selected buddy's chat window; the user sends them from there.
#include "chat/chat_dlg.h"
#include "controls/dropped_files.h"
#include "desktop/file_dialog.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"

void CBuddyPanelDlg::OnSendFiles(BOOL folder)
{
    if (m_pSettings == nullptr) return;
    BuddyRecord* buddy = NamedBuddy();
    if (buddy == nullptr) return;
    const std::vector<std::string> paths =
        folder ? ChooseFolder(GetSafeHwnd(), "增加文件夹:") : ChooseOpenFiles(GetSafeHwnd(), true);
    if (paths.empty()) return;
    // Paths that cannot be read or were chosen twice are left out; the window opens all the same.
    CChatDlg* chat = OpenChatWith(buddy, nullptr);
    if (chat == nullptr) return;
    chat->QueueSendFiles(GatherDroppedFiles(paths));
    chat->FillSendFileList(FALSE);
}
