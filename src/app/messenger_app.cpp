/*
 * Holds the run's window stores, head images, chat log and engine shell, and lets the window
 * classes reach them through registered functions. The constructor registers those functions; the
 * destructor takes them back, lets the engine go, deletes the windows and then waits for the chat
 * log's writer. Many of the methods between only pass a call on to the part that does the work.
 * ReadCommandLine settles the mode, folders and port, and SetChatLogPath depends on its result.
 */
#include "app/messenger_app.h"

#include "app/app_engine_port.h"
#include "app/app_group_views.h"
#include "app/engine_companions.h"
#include "app/multi_chat_links.h"
#include "calendar/day_plan_dlg.h"
#include "chat/chat_dlg.h"
#include "chat/chat_links.h"
#include "chat/chat_log_access.h"
#include "chat/chat_log_dlg.h"
#include "chat/multi_chat_dlg.h"
#include "common/app_paths.h"
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/picture_files.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "groups/group_chat_links.h"
#include "groups/group_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/send_to_ip_dlg.h"
#include "mainwnd/web_notice.h"
#include "media/head_photos.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/own_places.h"
#include "plugins/tk_root.h"
#include "transfer/remote_view_dlg.h"
#include "transfer/transfer_monitor_dlg.h"

#include <cctype>

namespace {

// The application object that registered the windows' links last: only it takes them back.
CMessengerApp* g_app = nullptr;

}  // namespace

// The main window and the settings are handed over as functions, so each part reads the pointer
// when it needs it and not the value it had during construction.
CMessengerApp::CMessengerApp()
    : m_chatWindows(m_engineAccess, m_chatLog, m_headImages, m_opacityWindows, [this] { return m_pMainWnd; }),
      m_groupWindows(
          m_groups, m_engineAccess, m_opacityWindows, [this] { return m_pSettings; },
          [this] { return m_pMainWnd; }),
      m_shareWindows(
          m_engineAccess, m_opacityWindows, [this] { return m_pSettings; }, [this] { return m_pMainWnd; }),
      m_engineShell({m_engineAccess, m_groups, m_groupWindows,
                     AppEnginePortParts{m_chatWindows, m_groupWindows, m_chatLog, m_shareWindows,
                                        m_headImages, m_remoteViewer, [this] { return m_pMainWnd; }},
                     [this](const HostId& host) { return IsMarkedByUser(host); }}),
      m_remoteViewer(m_engineAccess)
{
    g_app = this;
    m_skin.Load("标准");
    RegisterControlsLinks(
        {[this] { return m_pSettings; },
         [this](BOOL large) { return large ? &m_headImages.Large() : &m_headImages.Small(); },
         [this] { return m_headImages.Count(); },
         [this](const std::string& identity) { ShowUserInfo(identity); },
         [this] { return &m_skin.m_smallImages; }});
    RegisterChatWindowLinks();
    RegisterChatLogReaders();
    RegisterGroupChatWindowLinks();
    StartPluginObjects();
}

CMessengerApp::~CMessengerApp()
{
    // With two objects, A and then B, g_app is B: destroying A skips this block and B's links stay
    // in place.
    if (g_app == this) {
        // The registered functions hold this object's pointer, so they are replaced by empty ones
        // before anything they read is torn down.
        RegisterControlsLinks({});
        RegisterChatLinks({});
        RegisterChatLogAccess({});
        RegisterGroupChatLinks({});
        EndPluginObjects();
    }
    // A run that did not close (a test's) closes here; an engine a test connected is let go.
    if (m_engine != nullptr) CloseMessenger();
    // The connection's port and group views work on the window stores, so they go before the
    // windows are deleted.
    m_engineShell.Disconnect();
    m_engineShell.SetPanel(nullptr);
    m_shareWindows.DeleteAll();
    m_chatWindows.DeleteAll();
    m_groupWindows.DeleteAll();
    delete m_pChatLogDlg.data();
    m_chatLog.WaitForWriter(kChatLogExitWaitMs);
    if (g_app == this) g_app = nullptr;
}

void CMessengerApp::AddRecentContact(const BuddyRecord* buddy, ContactBy by)
{
    // Without a main window, or a panel whose window exists, the contact is dropped silently.
    if (m_pMainWnd == nullptr) return;
    if (CBuddyPanelDlg* panel = m_engineAccess.LivePanel()) panel->AddRecentContact(buddy, by);
}

CChatDlg* CMessengerApp::OpenChatWindow(BuddyRecord* buddy, ChatShowMode show, ChatCreateMode create)
{
    return m_chatWindows.Open(buddy, show, create);
}

void CMessengerApp::ForEachGroupChat(const std::function<void(CGroupChatDlg&)>& action)
{
    m_groupWindows.ForEach(action);
}

GroupViewsPort* CMessengerApp::GroupViews() const
{
    return m_engineShell.GroupViews();
}

void CMessengerApp::RegisterOpacityWindow(OpacityKind kind, QWidget* window)
{
    m_opacityWindows.Register(kind, window);
}

int CMessengerApp::LoadHeadPhoto(const std::string& identity, DWORD* photoId)
{
    return m_headImages.LoadPhoto(m_pSettings, identity, photoId);
}

// The personal pictures the chat windows show, from the files the picture receiver keeps.
DWORD CMessengerApp::FindHeadPicture(const std::string& identity, std::string* path) const
{
    // The same lookup as for the head photos in the lists, in the same folder; only the digit
    // selects the other kind of picture.
    return FindHeadPhotoFile(PictureWorkFolder(m_pSettings), kPersonalPictureDigit, identity, path);
}

DWORD CMessengerApp::FindHeadPicture(const std::string& identity) const
{
    return FindHeadPicture(identity, nullptr);
}

void CMessengerApp::SetChatLogPath(const std::string& path)
{
    // Local mode ignores the path given and keeps the log beside the program, so the command line
    // must have been read before this call.
    const std::string used =
        m_commandLine.m_bLocalMode ? JoinPathText(m_commandLine.m_strProgramFolder, "tovik.tql") : path;
    m_chatLog.SetPath(used);
    SetOwnPlace("chat log", used);
}

DWORD CMessengerApp::GetChatLogVersion()
{
    return kChatLogFormat;
}

// Cuts off the file name and keeps the separator: "/opt/app/tovik" gives "/opt/app/", and a bare
// "tovik" gives "/".
std::string GetFileFolderPath(const std::string& path)
{
    const std::string folder = path.substr(0, path.size() - GetPathFileName(path).size());
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) return "/";
    return folder;
}

// Only chooses the path; the caller makes the folder. "/opt/tovik" is returned as it is, while
// "/opt/app" gives "/opt/app/tovik", or a folder one level further down when that name belongs to
// a file.
std::string LocalDataFolder(const std::string& programFolder)
{
    if (GetPathFileName(programFolder) == "tovik") return programFolder;
    // The program file is itself named "tovik" here: where that name is taken by a file, the data
    // folder goes one level down, so that it still ends in "tovik" as the data root expects.
    const std::string beside = JoinPathText(programFolder, "tovik");
    if (!PathExists(beside) || IsDirectory(beside)) return beside;
    return JoinPathText(JoinPathText(programFolder, kLocalDataRootName), "tovik");
}

void CMessengerApp::ReadCommandLine(const std::string& programPath, const std::vector<std::string>& arguments)
{
    // Joined with single spaces, so that the checks below work on one text: "/local" and "5000"
    // become "/local 5000".
    std::string tail;
    for (const std::string& argument : arguments)
        tail += (tail.empty() ? "" : " ") + argument;
    const std::string programFolder = GetPathFolder(programPath);
    CommandLineOptions& options = m_commandLine;
    options.m_strProgramFolder = GetFileFolderPath(programPath);

    // Either the switch or a tovik.ini beside the program turns local mode on. The switch is
    // looked for anywhere in the joined text, not just as a whole argument.
    if (tail.find("/local") != std::string::npos || FileExists(JoinPathText(programFolder, "tovik.ini"))) {
        options.m_bLocalMode = 1;
        options.m_strLocalDataFolder = LocalDataFolder(programFolder);
        bool made = CreateFolderTree(options.m_strLocalDataFolder);
        // The call stands before "&& made", so one folder that fails does not keep the others from
        // being tried.
        for (const char* folder : {"/CustomFace", "/RecvFace", "/SendFace", "/UserHeadPhoto"})
            made = CreateFolderTree(options.m_strLocalDataFolder + folder) && made;
        // The run goes on (the settings then keep their defaults), but not without saying why.
        if (!made)
            MessageBox(nullptr,
                       "无法建立本地数据文件夹“" + options.m_strLocalDataFolder + "”，设置和记录将无法保存。",
                       "提示", MB_OK | MB_ICONWARNING);
    }

    // Each occurrence is cut out so that only the port remains: "/local 5000" leaves " 5000". The
    // trim below is needed because the digit loop would stop at the leading space and give 0.
    for (std::size_t at; (at = tail.find("/local")) != std::string::npos;)
        tail.erase(at, 6);
    tail = std::string(TrimWhiteSpace(tail));
    // A lone "1" is the auto-start mark and not port 1; the port then stays 0.
    if (tail == "1") {
        options.m_bAutoStart = 1;
        options.m_nCmdLinePort = 0;
    } else {
        // Leading digits only; a number too long for any port stops growing and fails the port rule.
        int port = 0;
        // "5000x" gives 5000 and a text without leading digits gives 0. "1234567" stops growing at
        // 123456; the value can never pass 999999, so the int does not overflow.
        for (std::size_t i = 0; i < tail.size() && std::isdigit(static_cast<unsigned char>(tail[i])); ++i)
            port = port < 100000 ? port * 10 + (tail[i] - '0') : port;
        options.m_nCmdLinePort = port;
    }

    // Comes last, when the mode and folders are settled; outside local mode this function leaves
    // the local data folder as it was.
    SetAppPaths(AppPaths{options.m_bLocalMode, options.m_strLocalDataFolder, options.m_strProgramFolder});
}
