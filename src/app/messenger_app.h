#pragma once
// The application object: what start-up learnt from the command line and the program's folder, the
// run of the engine and its windows, and the parts of the shell that the windows and the engine share.
#include "app/chat_log_queue.h"
#include "app/chat_window_registry.h"
#include "app/engine_shell.h"
#include "app/engine_shell_access.h"
#include "app/group_window_registry.h"
#include "app/head_photo_images.h"
#include "app/opacity_windows.h"
#include "app/remote_viewer_launch.h"
#include "app/share_windows.h"
#include "chat/chat_links.h"
#include "groups/group_store.h"
#include "mainwnd/shell_services.h"
#include "net/user_marks.h"
#include "platform/com_ptr.h"
#include "settingsui/skin.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class AppMultiChatLinks;
class AutomationBus;
class CChatLogDlg;
class CDayPlanDlg;
class CSendToIpDlg;
class CSettings;
class CSubnetIpDlg;
class CTransferMonitorDlg;

// The folder of a path with its final separator ("/opt/tovik/tovik" gives "/opt/tovik/"; a backslash
// counts as a separator too); a path without a folder gives the root "/" alone.
std::string GetFileFolderPath(const std::string& path);

// Local mode keeps its data in "<program folder>/tovik", or in the program's folder when that is named
// "tovik". Where "<program folder>/tovik" is a file (the program itself), in
// "<program folder>/tovik-data/tovik".
inline constexpr char kLocalDataRootName[] = "tovik-data";
std::string LocalDataFolder(const std::string& programFolder);

// What the command line and the program's folder said.
struct CommandLineOptions {
    std::string m_strProgramFolder;  // with a trailing "/"
    int m_bAutoStart = 0;
    int m_nCmdLinePort = 2425;
    int m_bLocalMode = 0;
    std::string m_strLocalDataFolder;
};

// It is also what the main window and the buddy panel ask of the application (ShellServices).
class CMessengerApp final : public ShellServices {
public:
    CMessengerApp();
    ~CMessengerApp();
    CMessengerApp(const CMessengerApp&) = delete;
    CMessengerApp& operator=(const CMessengerApp&) = delete;

    // The plug-ins' root object, made with the application before the settings load (they fill its
    // configuration set) and kept for the whole run.
    CTKRoot* PluginRoot() const override { return m_pluginRoot.Get(); }

    // Reads the program's path and its arguments: local mode ("/local" or a tovik.ini beside the
    // program, with the data folders created), the auto-start marker "1" and the port; then publishes
    // the paths (SetAppPaths).
    void ReadCommandLine(const std::string& programPath, const std::vector<std::string>& arguments);
    const CommandLineOptions& CommandLine() const { return m_commandLine; }
    // Start-up, the run of the main window and shut-down (messenger_app_run.cpp); the process's exit
    // code: -1 when another start of the program runs already.
    int Run(const std::string& programPath, const std::vector<std::string>& arguments);
    // The engine made (it loads the settings and opens the messenger port), the shell connected to it,
    // the main window made with the buddy panel over it; the engine started, then the main window set up;
    // the engine stopped first (its exit broadcast needs the sockets), then all taken down in reverse.
    void MakeMessenger();
    void StartMessenger();
    void CloseMessenger();
    CMainDlg* MadeMainWindow() const { return m_mainWindow.get(); }

    // The engine's shell (engine_shell.h), with the buddy panel the engine is shown in.
    EngineShell& ShellOfEngine() { return m_engineShell; }
    void ConnectEngine(MsgEngine& engine) { m_engineShell.Connect(engine); }
    void DisconnectEngine() { m_engineShell.Disconnect(); }
    MsgEngine* ConnectedEngine() const { return m_engineAccess.Engine(); }
    void SetBuddyPanel(CBuddyPanelDlg* panel) { m_engineShell.SetPanel(panel); }
    // The buddy moves to the front of the recent contacts, when the buddy panel's window exists.
    void AddRecentContact(const BuddyRecord* buddy, ContactBy by);

    // The parts the shell owns, for its windows' links and its tests.
    ChatWindowRegistry& ChatRegistry() { return m_chatWindows; }
    ChatLogQueue& ChatLog() { return m_chatLog; }
    GroupWindowRegistry& GroupRegistry() { return m_groupWindows; }
    HeadImageSet& HeadImages() { return m_headImages; }
    // In local mode the log lies in the program's folder whatever the path says.
    void SetChatLogPath(const std::string& path);
    static DWORD GetChatLogVersion();

    // ShellServices.
    BOOL AutoStarted() const override { return m_commandLine.m_bAutoStart != 0; }
    void SetMainWindow(CMainDlg* window) override { m_pMainWnd = window; }
    CMainDlg* MainWindow() const override { return m_pMainWnd; }
    int LoadHeadPhoto(const std::string& identity, DWORD* photoId) override;
    // The identity's personal picture: its id with the file in *path, 0 when there is none.
    DWORD FindHeadPicture(const std::string& identity, std::string* path) const;
    DWORD FindHeadPicture(const std::string& identity) const override;
    BOOL HasGroupRooms() const override { return m_groups.HoldsAny(); }
    GroupStore* Groups() override { return &m_groups; }
    GroupViewsPort* GroupViews() const override;
    CGroupCommands* GroupCommands() const override { return m_engineShell.GroupCommands(); }
    CChatDlg* OpenChatWindow(BuddyRecord* buddy, ChatShowMode show,
                             ChatCreateMode create = ChatCreateMode::kNone) override;
    const CNodeList* ChatWindows() const override { return &m_chatWindows.Windows(); }
    const CNodeList* GroupWindows() const override { return &m_groupWindows.Windows(); }
    void ForEachGroupChat(const std::function<void(CGroupChatDlg&)>& action) override;
    CMultiChatDlg* OpenMultiChat(DWORD groupId, const std::string& groupName, BOOL autoGroup,
                                 const std::string& recipients) override;
    CMultiChatDlg* MultiChat() const override { return m_pMultiChatDlg.get(); }
    CMultiChatDlg* VisibleMultiChat() const override;
    BOOL CanShowPublicShares() const override { return TRUE; }
    void ShowPublicShares() override { m_shareWindows.ShowPublicShares(); }
    void ShowTransferMonitor() override;
    void OpenChatLogViewer() override;
    void OpenDayPlan() override;
    void OpenSubnetIpEditor() override;
    void OpenSendToIp(DWORD address) override;
    void RegisterOpacityWindow(OpacityKind kind, QWidget* window) override;
    void ApplyOpacity(OpacityKind kind, int alpha) override { m_opacityWindows.ApplyAlpha(kind, alpha); }
    void NoticePageWritten() override;
    void RecolorNoticePage(std::optional<COLORREF> background) override;
    void AddNewsLink(DWORD id, const std::string& caption, const std::string& address) override;

    // The tool windows opened by name (window_openers.cpp), while they exist.
    std::unique_ptr<CMultiChatDlg>& MultiChatWindow() { return m_pMultiChatDlg; }
    std::unique_ptr<CSendToIpDlg>& SendToIpWindow() { return m_pSendToIpDlg; }
    std::unique_ptr<CTransferMonitorDlg>& TransferMonitorWindow() { return m_pTransferMonitor; }
    // Writes the default notice page in the skin's colours (web_notice_page.cpp), available while the last
    // write succeeded; a renewed page is loaded again by the open chat and group windows that show it.
    BOOL WriteDefaultNoticePage();
    void RefreshChatSidePages();
    // Opens a new information window ("用户资料") of the first online buddy with exactly that identity
    // text (trimmed on the right); nothing without a main window or such a buddy (user_info_launch.cpp).
    void ShowUserInfo(const std::string& identity);
    const CSettings* Settings() const { return m_pSettings; }
    void SetSettings(CSettings* settings) { m_pSettings = settings; }
    int CtrlEnterSends() const { return m_bCtrlEnterSends; }
    void SetCtrlEnterSends(int sends) { m_bCtrlEnterSends = sends; }

private:
    // The automation service (com_server.cpp): a registration switch installs or removes its activation
    // file and answers FALSE (the program ends); else the object model is served on the session bus.
    // At exit, before the windows go, the clients' objects are released and the name given back.
    BOOL InitComServer(const std::string& programPath, const std::vector<std::string>& arguments);
    void ExitComServer();
    // The hosts the user wrote to in this run and the vouched members of the user's rooms are marked
    // sources (net/user_marks.h); the shell only says that the user wrote to a host.
    bool IsMarkedByUser(const HostId& host) const;
    void MarkConversation(const HostId& host);
    // The windows reach the chat log, the popups, the unread queue and the rooms through these.
    void RegisterChatWindowLinks();
    void RegisterGroupChatWindowLinks();
    void RegisterChatLogReaders();
    // The plug-ins' object model (plugin_objects.cpp): their classes, the root, the snapshots' pictures.
    void StartPluginObjects();
    void EndPluginObjects();

    CommandLineOptions m_commandLine;
    CMainDlg* m_pMainWnd = nullptr;
    CSettings* m_pSettings = nullptr;  // owned by the engine, null once it freed them
    int m_bCtrlEnterSends = 0;
    BOOL m_bWebAccessPageAvailable = FALSE;
    CSkin m_skin;  // loaded with the skin name "标准" as the application starts
    ComPtr<CTKRoot> m_pluginRoot;
    std::shared_ptr<AutomationBus> m_automationBus;  // null while the service is not offered
    UserMarks m_userMarks;  // the hosts the user wrote to; with the rooms, marked sources
    // The shell's parts, made in this order.
    EngineShellAccess m_engineAccess;    // what the parts ask of the engine's shell, which keeps it current
    GroupStore m_groups;                 // the held rooms, which the settings load fills before any window
    ChatLogQueue m_chatLog;              // before the windows that write to it
    HeadImageSet m_headImages;           // before the lists of users that attach its images
    OpacityWindows m_opacityWindows;     // before every window that registers its opacity kind
    ChatWindowRegistry m_chatWindows;    // asks the engine's shell only once an engine is connected
    GroupWindowRegistry m_groupWindows;  // over the rooms above; the group views open through it
    ShareWindows m_shareWindows;         // sends only through the engine connected when it asks
    EngineShell m_engineShell;           // answers from the windows' registries above; outlives the viewer
    RemoteViewerLaunch m_remoteViewer;   // asks the engine's shell that it is made over
    // The tool windows, made on first use.
    std::unique_ptr<CMultiChatDlg> m_pMultiChatDlg;
    std::unique_ptr<AppMultiChatLinks> m_multiChatLinks;
    std::unique_ptr<CSendToIpDlg> m_pSendToIpDlg;
    std::unique_ptr<CDayPlanDlg> m_pDayPlanDlg;
    std::unique_ptr<CTransferMonitorDlg> m_pTransferMonitor;
    QPointer<CSubnetIpDlg> m_pSubnetIpDlg;
    QPointer<CChatLogDlg> m_pChatLogDlg;  // the one viewer of the whole log, while it exists
    // The run's engine and main window (with its buddy panel), made by MakeMessenger.
    std::unique_ptr<MsgEngine> m_engine;
    std::unique_ptr<CMainDlg> m_mainWindow;
};
