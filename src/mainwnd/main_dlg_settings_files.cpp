// The main window's commands on the stored settings as files: backups of the registry's settings and
// their restore, memo groups and names as XML, and a copy of the XML settings file put back. The rules
// are the settings store's; this file adds the dialogs, the questions and the messages.
#include "common/file_helpers.h"
#include "common/memo_groups_xml.h"
#include "common/settings.h"
#include "common/settings_backup.h"
#include "common/string_helpers.h"
#include "common/xml_document.h"
#include "desktop/file_dialog.h"
#include "mainwnd/shell_services.h"
#include "groups/group_store.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/quit_signals.h"
#include "net/msg_engine.h"
#include "platform/file_system.h"
#include "platform/message_box.h"

namespace {

constexpr UINT ID_RESTORE_BACKUP = 33094;
constexpr UINT ID_RESTORE_XML_CONFIG = 33152;
// The backup commands and the kinds they save.
struct BackupCommand {
    UINT id;
    int kind;
};
constexpr BackupCommand kBackupCommands[] = {{33093, 0}, {33099, 2}, {33100, 3}, {33103, 4}, {33101, 5}, {33102, 6}};

const SaveFileRequest kBackupToRestore{"", "",
                                       "Tovik Bak Files (*.tr1;*.tr2;*.tr3;*.tr4;*.tr5;*.tr6)|"
                                       "*.tr1;*.tr2;*.tr3;*.tr4;*.tr5;*.tr6||"};
const SaveFileRequest kXmlToSave{"", "xml", "Xml Files (*.xml)|*.xml|"};
const SaveFileRequest kXmlToOpen{"", "xml", "Xml Files (*.xml)|*.xml||"};
constexpr char kSettingsRoot[] = "TovikConfig";

void Tell(HWND owner, const std::string& text)
{
    MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION);
}

// A restore that takes effect at the next start offers that start at once.
void TellRestored(HWND owner, const SettingsBackupResult& result)
{
    if (!result.needsRestart) {
        Tell(owner, result.message);
        return;
    }
    if (MessageBox(owner, result.message + "\r\n是否现在重新启动Tovik?", "提示",
                   MB_YESNO | MB_ICONQUESTION) == IDYES)
        RestartRun();
}

// The restore's warning: what the backup replaces, and that what was made since is lost.
std::string ReplacedText(int kind)
{
    return "现在的" + SettingsBackupContents(kind) +
           "将被备份中的替换，备份之后新建或更改的内容(如新建的群、日程提醒)将会丢失。";
}

// The user's own identity, which the memo files never carry.
std::string OwnIdentity(const CBuddyPanelDlg& panel)
{
    return panel.Engine().Local().macText;
}

// A copy of the settings file: well formed, with the settings' own root element.
bool IsSettingsFileText(const std::string& text)
{
    CXmlDocument document;
    return document.SetDocText(text) && document.IsWellFormed() && document.FindElem(kSettingsRoot);
}

}  // namespace

void CMainDlg::RegisterSettingsFileCommands()
{
    // A list the registry does not hold has nothing to back up: its item is greyed rather than failing
    // after the user named a file. The full backup saves whichever store the settings use.
    for (const BackupCommand& command : kBackupCommands)
        m_commands.Add(
            command.id, 0, [this, kind = command.kind](UINT) { BackupSettings(kind); },
            [kind = command.kind](UINT) {
                return CommandState{kind == 0 || SettingsBackupHasKey(kind), false};
            });
    m_commands.Add(ID_RESTORE_BACKUP, 0, [this](UINT) { RestoreSettings(); });
    // These work on the settings in memory, and know the user's own identity from the network.
    const auto withSettingsAndNetwork = [this](UINT) {
        const CBuddyPanelDlg* panel = BuddyPanel();
        return CommandState{panel != nullptr && m_settings != nullptr && panel->Engine().NetworkUp(),
                            false};
    };
    m_commands.Add(ID_EXPORT_MEMO_GROUPS, 0, [this](UINT) { ExportGroupsXml(); }, withSettingsAndNetwork);
    m_commands.Add(ID_IMPORT_MEMO_GROUPS, 0, [this](UINT) { ImportGroupsXml(); }, withSettingsAndNetwork);
    m_commands.Add(ID_RESTORE_XML_CONFIG, 0, [this](UINT) { RestoreXmlConfig(); }, withSettingsAndNetwork);
}

void CMainDlg::BackupSettings(int kind)
{
    const CSettings* settings = m_settings;
    if (kind == 0 && settings != nullptr && settings->useXml) {
        const std::optional<std::string> path = ChooseSaveFile(GetSafeHwnd(), kXmlToSave);
        if (!path) return;
        Tell(GetSafeHwnd(), SaveSettingsFileCopy(settings->xmlPath, *path).message);
        return;
    }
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
    CSettings* settings = m_settings;
    // A backup that cannot reach the settings in use is refused before the user is asked.
    if (const std::string refusal = SettingsBackupRestoreRefusal(*path, settings); !refusal.empty()) {
        Tell(GetSafeHwnd(), refusal);
        return;
    }
    const int kind = SettingsBackupKindOfFile(*path);
    const std::string warning = kind < 0 ? std::string() : ReplacedText(kind) + "\r\n";
    if (MessageBox(GetSafeHwnd(), warning + "您是否真的要还原此数据?", "提示", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    TellRestored(GetSafeHwnd(), RestoreSettingsBackup(*path, settings));
}

void CMainDlg::ExportGroupsXml()
{
    CBuddyPanelDlg* panel = BuddyPanel();
    if (panel == nullptr || m_settings == nullptr || !panel->Engine().NetworkUp()) return;
    const std::optional<std::string> path = ChooseSaveFile(GetSafeHwnd(), kXmlToSave);
    if (!path) return;
    const std::string text = ExportMemoGroupsXml(*m_settings, OwnIdentity(*panel));
    // Telling success for a file that was not written would leave the user without the copy.
    if (!WriteFileAtomically(*path, text)) {
        Tell(GetSafeHwnd(), "导出失败！");
        return;
    }
    Tell(GetSafeHwnd(), "导出成功！");
}

void CMainDlg::ImportGroupsXml()
{
    CBuddyPanelDlg* panel = BuddyPanel();
    if (panel == nullptr || m_settings == nullptr || !panel->Engine().NetworkUp()) return;
    const std::optional<std::string> path = ChooseOpenFile(GetSafeHwnd(), kXmlToOpen);
    if (!path) return;
    const int answer = MessageBox(GetSafeHwnd(),
                                  "您正准备导入此分组及备注数据,您要替换原来分组及备注名数据还是追加?"
                                  "点击是将替换,点击否将追回",
                                  "提示", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    std::string text;
    const MemoGroupsImport imported =
        ReadWholeFile(*path, text)
            ? ImportMemoGroupsXml(*m_settings, text, answer == IDYES, OwnIdentity(*panel))
            : MemoGroupsImport{};
    if (imported.changed) panel->ShowMemoDataAnew();
    Tell(GetSafeHwnd(), imported.hadMemoGroups ? "导入成功！" : "导入失败！");
}

void CMainDlg::RestoreXmlConfig()
{
    CBuddyPanelDlg* panel = BuddyPanel();
    if (panel == nullptr || m_settings == nullptr) return;
    CSettings& settings = *m_settings;
    const std::optional<std::string> path = ChooseOpenFile(GetSafeHwnd(), kXmlToOpen);
    if (!path) return;
    const std::string target = settings.xmlPath;
    if (MessageBox(GetSafeHwnd(),
                   "您正准备还原备份的xml配置文件，现在的xml配置文件" + target + "将被删除至回收站中。\r\n" +
                       ReplacedText(0) + "\r\n您是否继续？",
                   "提示", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The copy is read and checked before the current file goes: a wrong or unreadable file, or the
    // current file itself, must not leave the user without settings.
    std::string text;
    if (!ReadWholeFile(*path, text) || !IsSettingsFileText(text)) {
        Tell(GetSafeHwnd(), "还原失败！");
        return;
    }
    if (FileExists(target)) {
        ShellDeleteFile(target, FALSE);
        if (FileExists(target)) RemovePath(target);
    }
    if (!WritePrivateFileAtomically(target, text)) {
        Tell(GetSafeHwnd(), "还原失败！");
        return;
    }
    if (GroupStore* groups = Shell().Groups()) {
        groups->m_records.clear();
        groups->m_parked.clear();
    }
    settings.Load();  // the schedule panel takes its maps from the load
    TellRestored(GetSafeHwnd(), {true, "还原成功！您需马上重新启动Tovik!", true});
}
