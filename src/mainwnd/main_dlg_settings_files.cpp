// The main window's commands on the stored settings as files: backups of the registry's settings and
// their restore. The rules are the settings store's; this file adds the dialogs and the messages.
#include "common/settings_backup.h"
#include "desktop/file_dialog.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "platform/message_box.h"

namespace {

constexpr UINT ID_RESTORE_BACKUP = 33094;
// The backup commands and the kinds they save.
struct BackupCommand {
    UINT id;
    int kind;
};
constexpr BackupCommand kBackupCommands[] = {{33093, 0}, {33099, 2}, {33100, 3}, {33103, 4}, {33101, 5}, {33102, 6}};

const SaveFileRequest kBackupToRestore{"", "",
                                       "Tovik Bak Files (*.tr1;*.tr2;*.tr3;*.tr4;*.tr5;*.tr6)|"
                                       "*.tr1;*.tr2;*.tr3;*.tr4;*.tr5;*.tr6||"};

void Tell(HWND owner, const std::string& text)
{
    MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void CMainDlg::RegisterSettingsFileCommands()
{
    for (const BackupCommand& command : kBackupCommands)
        m_commands.Add(command.id, 0, [this, kind = command.kind](UINT) { BackupSettings(kind); });
    m_commands.Add(ID_RESTORE_BACKUP, 0, [this](UINT) { RestoreSettings(); });
}

void CMainDlg::BackupSettings(int kind)
{
    const std::string extension = SettingsBackupExtension(kind);
    const SaveFileRequest request{"", extension,
                                  "Tovik Bak Files (*." + extension + ")|*." + extension + "|"};
    const std::optional<std::string> path = ChooseSaveFile(GetSafeHwnd(), request);
    if (!path) return;
    Tell(GetSafeHwnd(), SaveSettingsBackup(kind, *path).message);
}

void CMainDlg::RestoreSettings()
{
    const std::optional<std::string> path = ChooseOpenFile(GetSafeHwnd(), kBackupToRestore);
    if (!path) return;
    if (MessageBox(GetSafeHwnd(), "您是否真的要还原此数据?", "提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    CSettings* settings = BuddyPanel() != nullptr ? BuddyPanel()->m_pSettings : nullptr;
    Tell(GetSafeHwnd(), RestoreSettingsBackup(*path, settings).message);
}
