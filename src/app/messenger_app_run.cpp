// Start-up and shut-down of the messenger around the run of its main window.
#include "app/app_settings_links.h"
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "chat/chat_dlg.h"
#include "chat/multi_chat_dlg.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "controls/menu_xp.h"
#include "controls/skinned_caption.h"
#include "desktop/file_dialog.h"
#include "groups/group_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "mainwnd/quit_signals.h"
#include "mainwnd/stale_save_files.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "platform/message_box.h"
#include "platform/own_places.h"
#include "platform/single_instance.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

constexpr const char* kInstanceName = "NOLV_CLASS";
constexpr int kInstanceWaitMs = 50;

// The switches by which a start for automation alone is asked. The session bus starts the whole
// program for its clients instead, so such a start ends at once without a word.
bool IsAutomationStartSwitch(const std::string& argument)
{
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) return false;
    const char* name = argument.c_str() + 1;
    return strcasecmp(name, "Embedding") == 0 || strcasecmp(name, "Automation") == 0;
}

// The file and folder dialogs start where the user last chose or saved something, across runs.
void KeepDialogFolderInSettings()
{
    SetDialogFolderMemory({[] {
                               const CSettings* settings = AppSettings();
                               return settings != nullptr ? std::string(settings->LASTSAVE_STR) : std::string();
                           },
                           [](const std::string& folder) {
                               if (CSettings* settings = EditAppSettings())
                                   CopyStringN(settings->LASTSAVE_STR, folder.c_str(), sizeof settings->LASTSAVE_STR);
                           }});
}

// The windows draw their own captions as `DrawTitleBar` says, read at start only. A harness that drives
// the windows by their client coordinates asks for the window manager's with TOVIK_SYSTEM_CAPTIONS=1.
bool WantsOwnCaptions(const CSettings* settings)
{
    const char* system = std::getenv("TOVIK_SYSTEM_CAPTIONS");
    if (system != nullptr && std::strcmp(system, "1") == 0) return false;
    return settings != nullptr && settings->DrawTitleBar != 0;
}

}  // namespace

int CMessengerApp::Run(const std::string& programPath, const std::vector<std::string>& arguments)
{
    if (!InitComServer(programPath, arguments)) return 0;
    for (const std::string& argument : arguments) {
        if (IsAutomationStartSwitch(argument)) {
            ExitComServer();
            return 0;
        }
    }
    // The flat menu look is in place before any window exists and goes with the last one.
    struct MenuXPHook {
        MenuXPHook() { CMenuXP::InstallHook(); }
        ~MenuXPHook() { CMenuXP::UninstallHook(); }
    } menuHook;
    ReadCommandLine(programPath, arguments);

    SingleInstance instance(kInstanceName);
    if (!instance.Acquire(kInstanceWaitMs)) {
        instance.BringRunningForward();
        MessageBox(nullptr, "Tovik程序已在运行,只能运行一个实例!", "提示", MB_OK | MB_ICONINFORMATION);
        return -1;
    }

    BuildHeadImageLists(m_headImages.Large(), m_headImages.Small());
    RegisterAppSettingsLinks(*this);
    KeepDialogFolderInSettings();

    MakeMessenger();
    SetOwnCaptionSwitch(WantsOwnCaptions(m_pSettings));
    StartMessenger();
    WriteDefaultNoticePage();
    instance.Listen([this] {
        if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_SHOW_MAIN_WINDOW);
    });
    QuitOnTerminationSignals();
    // Every save of the start-up has ended (saves run on this thread), and no other instance runs.
    if (m_pSettings != nullptr) RemoveLeftoversOfKilledSaves(*m_pSettings);
    QApplication::exec();
    // No client's call reaches the objects while the windows go.
    ExitComServer();
    m_pMultiChatDlg.reset();
    CloseMessenger();
    m_chatLog.WaitForWriter(kChatLogExitWaitMs);
    return 0;
}

void CMessengerApp::MakeMessenger()
{
    m_engine = MakeMsgEngine(EngineStart{m_commandLine.m_nCmdLinePort});
    // The shell lends the settings to the windows it opens, which edit what the user changes there.
    m_pSettings = m_engine->EditSettings();
    // The settings are loaded: the data folder they name is never served.
    SetOwnPlace("data folder", JoinPathText(m_pSettings->SYSWORKDIR_STR, "tovik"));
    SetOwnPlace("settings file", m_pSettings->xmlPath);
    // The settings load has filled the group rooms: a member of any takes the group packets.
    if (HasGroupRooms()) m_engine->Manager()->JoinGroupAddr();
    ConnectEngine(*m_engine);
    auto panel = std::make_unique<CBuddyPanelDlg>(*m_engine, this);
    SetBuddyPanel(panel.get());
    m_mainWindow = std::make_unique<CMainDlg>(std::move(panel));
}

void CMessengerApp::StartMessenger()
{
    // Window creation starts the engine: socket notification and the entry broadcast, once the loop turns.
    m_engine->Start();
    // Before the group panel shows the rooms: rooms of other machines are parked first.
    if (CGroupCommands* commands = GroupCommands()) commands->AnnounceGroups();
    m_mainWindow->OnInitDialog();
    m_engineShell.GiveGroupNoticeLinks();
}

void CMessengerApp::CloseMessenger()
{
    // The panel's window goes with the engine's: what asks whether it is there finds the run over.
    m_engine->Stop();
    if (CBuddyPanelDlg* panel = m_engineAccess.Panel()) panel->DestroyWindow();
    m_pSettings = m_engine->EditSettings();
    m_pMainWnd = nullptr;
    SetChatConfirmationWindow(nullptr);
    SetBuddyPanel(nullptr);
    m_mainWindow.reset();
    DisconnectEngine();
    m_engine.reset();
}
