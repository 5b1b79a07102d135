// "发送文件" and "发送文件夹" of the buddy menu: the chosen files, or the chosen folder, join the send list
// of the selected buddy's chat window, or of the multi-person window with several buddies or a whole
// group preselected; the user sends them from there.
#include "chat/chat_dlg.h"
#include "controls/dropped_files.h"
#include "desktop/file_dialog.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/file_send_target.h"
#include "net/msg_engine.h"

void CBuddyPanelDlg::OnSendFiles(BOOL folder)
{
    if (m_engine.Settings() == nullptr) return;
    const FileSendTarget target = FileSendTargetOfPanel(*this);
    if (target.kind == FileSendTarget::kNone) return;
    const std::vector<std::string> paths =
        folder ? ChooseFolder(GetSafeHwnd(), "增加文件夹:") : ChooseOpenFiles(GetSafeHwnd(), true);
    if (paths.empty()) return;
    // Paths that cannot be read or were chosen twice are left out; the window opens all the same.
    if (target.kind == FileSendTarget::kMultiChat) {
        SendFilesInMultiChat(*this, target, GatherDroppedFiles(paths));
        return;
    }
    CChatDlg* chat = OpenChatWith(target.buddy);
    if (chat == nullptr) return;
    chat->QueueSendFiles(GatherDroppedFiles(paths));
    chat->FillSendFileList(FALSE);
}
