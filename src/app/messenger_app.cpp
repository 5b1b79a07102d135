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
#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "controls/app_settings.h"
#include "groups/group_chat_links.h"
#include "groups/group_commands.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/send_to_ip_dlg.h"
#include "mainwnd/web_notice.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "plugins/tk_root.h"
#include "transfer/remote_view_dlg.h"
#include "transfer/transfer_monitor_dlg.h"

#include <cctype>

namespace {

CMessengerApp* g_app = nullptr;

}  // namespace

CMessengerApp::CMessengerApp()
{
    g_app = this;
    m_skin.Load("标准");
    InitChatRegistry();
    RegisterControlsLinks({[this] { return m_pSettings; },
                           [this](BOOL large) { return large ? &m_imageListLarge : &m_imageListSmall; },
                           [this] { return m_nHeadIconCount; },
                           [this](const std::string& identity) { ShowUserInfo(identity); },
                           [this] { return &m_skin.m_smallImages; }});
    RegisterChatWindowLinks();
    RegisterChatLogReaders();
    RegisterGroupChatWindowLinks();
    StartPluginObjects();
}

CMessengerApp::~CMessengerApp()
{
    if (g_app == this) {
        RegisterControlsLinks({});
        RegisterChatLinks({});
        RegisterChatLogAccess({});
        RegisterGroupChatLinks({});
        EndPluginObjects();
    }
    // A run that did not close (a test's) closes here; an engine a test connected is let go.
    if (m_engine != nullptr) CloseMessenger();
    DisconnectEngine();
    m_pBuddyPanel = nullptr;
    DeleteShareWindows();
    DeleteChatWindows();
    DeleteGroupChatWindows();
    delete m_pChatLogDlg.data();
    WaitForChatLogWriter(kChatLogExitWaitMs);
    if (g_app == this) g_app = nullptr;
}

void CMessengerApp::RegisterChatWindowLinks()
{
    ChatLinks links;
    links.writeChatLog = [this](const HostId& peer, const std::string& name, const std::string& group,
                                const std::string& identity, const ChatFont& font, const std::string& text) {
        WriteChatLog(peer, name, group, identity, font, text);
    };
    links.writeChatLogPair = [this](const HostId& peer, const std::string& name, const std::string& group,
                                    const std::string& identity, const ChatFont& headingFont,
                                    const std::string& heading, const ChatFont& textFont,
                                    const std::string& text) {
        WriteChatLogPair(peer, name, group, identity, headingFont, heading, textFont, text);
    };
    links.mayLogReceived = [this](const BuddyRecord& sender) { return MayLogReceived(sender); };
    links.markConversation = [this](const HostId& peer) { MarkConversation(peer); };
    links.showNotice = [this](const NoticeRequest& notice) {
        CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
        if (panel != nullptr && panel->GetSafeHwnd() != nullptr) panel->ShowBuddyNotice(notice);
    };
    links.addRecentContact = [this](const BuddyRecord* peer) { AddRecentContact(peer); };
    links.popUpUnasked = [this](QWidget* chat) { return PopUpUnasked(dynamic_cast<CChatDlg*>(chat)); };
    links.isPendingChat = [this](const QWidget* chat) {
        const CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
        return panel != nullptr && panel->IsPendingWindow(chat, static_cast<int>(PendingKind::kChat));
    };
    links.releaseChat = [this](QWidget* chat) { return ReleaseChatWindow(dynamic_cast<CChatDlg*>(chat)); };
    links.announceTo = [this](const HostId& peer) {
        CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
        if (panel != nullptr && panel->GetSafeHwnd() != nullptr)
            panel->Engine().SendPresenceTo(&peer, kCommandBrEntry);
    };
    links.openMultiChat = [this] { return OpenMultiChat(0, "", FALSE, ""); };
    links.voiceCalls = [this]() -> VoiceHandler* {
        CBuddyPanelDlg* panel = m_pMainWnd != nullptr ? m_pMainWnd->BuddyPanel() : nullptr;
        return panel != nullptr ? &panel->Engine().Voice() : nullptr;
    };
    // The local notice page; the chat and group windows keep their strips collapsed until it is written.
    links.webAccessPage = [this] { return m_bWebAccessPageAvailable ? GetWebAccessPagePath() : std::string(); };
    RegisterChatLinks(std::move(links));
}

void CMessengerApp::AddRecentContact(const BuddyRecord* buddy)
{
    if (m_pMainWnd == nullptr) return;
    CBuddyPanelDlg* panel = m_pMainWnd->BuddyPanel();
    if (panel != nullptr && panel->GetSafeHwnd() != nullptr) panel->AddRecentContact(buddy);
}

std::string GetFileFolderPath(const std::string& path)
{
    const std::string folder = path.substr(0, path.size() - GetPathFileName(path).size());
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) return "/";
    return folder;
}

std::string LocalDataFolder(const std::string& programFolder)
{
    if (GetPathFileName(programFolder) == "tovik") return programFolder;
    // The program file is itself named "tovik" here: where that name is taken by a file, the data
    // folder goes one level down, so that it still ends in "tovik" as the data root expects.
    const std::string beside = JoinPathText(programFolder, "tovik");
    if (!PathExists(beside) || IsDirectory(beside)) return beside;
    return JoinPathText(JoinPathText(programFolder, kLocalDataRootName), "tovik");
}

CMessengerApp* CMessengerApp::Current()
{
    return g_app;
}

void CMessengerApp::ReadCommandLine(const std::string& programPath, const std::vector<std::string>& arguments)
{
    std::string tail;
    for (const std::string& argument : arguments)
        tail += (tail.empty() ? "" : " ") + argument;
    const std::string programFolder = GetPathFolder(programPath);
    m_strProgramFolder = GetFileFolderPath(programPath);

    if (tail.find("/local") != std::string::npos || FileExists(JoinPathText(programFolder, "tovik.ini"))) {
        m_bLocalMode = 1;
        m_strLocalDataFolder = LocalDataFolder(programFolder);
        bool made = CreateFolderTree(m_strLocalDataFolder);
        for (const char* folder : {"/CustomFace", "/RecvFace", "/SendFace", "/UserHeadPhoto"})
            made = CreateFolderTree(m_strLocalDataFolder + folder) && made;
        // The run goes on (the settings then keep their defaults), but not without saying why.
        if (!made)
            MessageBox(nullptr,
                       "无法建立本地数据文件夹“" + m_strLocalDataFolder + "”，设置和记录将无法保存。", "提示",
                       MB_OK | MB_ICONWARNING);
    }

    for (std::size_t at; (at = tail.find("/local")) != std::string::npos;)
        tail.erase(at, 6);
    tail = std::string(TrimWhiteSpace(tail));
    if (tail == "1") {
        m_bAutoStart = 1;
        m_nCmdLinePort = 0;
    } else {
        // Leading digits only; a number too long for any port stops growing and fails the port rule.
        int port = 0;
        for (std::size_t i = 0; i < tail.size() && std::isdigit(static_cast<unsigned char>(tail[i])); ++i)
            port = port < 100000 ? port * 10 + (tail[i] - '0') : port;
        m_nCmdLinePort = port;
    }

    SetAppPaths(AppPaths{m_bLocalMode, m_strLocalDataFolder, m_strProgramFolder});
}

BOOL CMessengerApp::HasGroupRooms() const
{
    return m_groups.HoldsAny();
}
