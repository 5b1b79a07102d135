#include "mainwnd/buddy_panel_dlg.h"

#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "mainwnd/host_list_dump.h"
#include "mainwnd/messenger_app.h"
#include "net/engine_timers.h"
#include "net/message_hook.h"
#include "net/msg_manager.h"
#include "platform/message_box.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

CBuddyPanelDlg* g_pBuddyPanel = nullptr;

namespace {

constexpr int kDefaultPort = 2425;
constexpr int kLowestPort = 10;
constexpr int kPortLimit = 49151;

constexpr UINT kFirstIdentityPassMs = 1000;
constexpr int kHostListDumpDelayMs = 100;

BOOL IsUsablePort(int port)
{
    return port >= kLowestPort && port < kPortLimit;
}

}  // namespace

CBuddyPanelDlg::CBuddyPanelDlg(QWidget* parent) : QWidget(parent)
{
    // A dialog paints its face: the folder bar under it paints only captions.
    setAutoFillBackground(true);
    CMessengerApp* app = CMessengerApp::Current();
    const int commandLinePort = app != nullptr ? app->m_nCmdLinePort : 0;

    m_pSettings = new CSettings(0, 0);
    if (app != nullptr) app->m_pSettings = m_pSettings;
    m_pSettings->Load();

    int port = IsUsablePort(commandLinePort) ? commandLinePort : m_pSettings->TovikPortNo;
    if (!IsUsablePort(port)) port = kDefaultPort;
    m_nPort = port;
    m_pSettings->TovikPortNo = port;

    m_pMsgManager = new CMsgManager(0, static_cast<WORD>(port), m_pSettings);
    if (!m_pMsgManager->m_initialised) {
        // Without the messenger port the program cannot work; the manager has told the user why.
        std::fflush(nullptr);
        std::_Exit(-1);
    }
    if (app != nullptr && app->HasGroupRooms()) m_pMsgManager->JoinGroupAddr();

    m_pMessageHook = new MessageHook(m_pSettings);
    m_pNodePool = new CNodePool(kAnswerPoolNodes);
    m_buddyList.EnableIndex(kNameIndex);
    m_buddyList.EnableIndex(kAddressIndex);
}

CBuddyPanelDlg::CBuddyPanelDlg(WithoutEngine, QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

CBuddyPanelDlg::~CBuddyPanelDlg()
{
    DestroyWindow();
    // A panel whose window never existed still owns what its constructor made.
    OnDestroy();
}

LRESULT CBuddyPanelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CREATE:
            return OnCreate();
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_TIMER:
            if (wParam == kWaitTimerId) {
                EndModalLoop(0);
                return 0;
            }
            OnTimer(wParam);
            return 0;
        case WM_COMMAND:
            if (OnRecentContactCommand(static_cast<UINT>(wParam & 0xFFFF))) return 0;
            break;
        default:
            break;
    }
    if ((message >= WM_USER && message < 0x7FFF) || message >= 0xC000) {
        if (const LRESULT result = OnSocketMessage(message, wParam, lParam)) return result;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

int CBuddyPanelDlg::OnCreate()
{
    g_pBuddyPanel = this;
    if (m_pMsgManager == nullptr || !m_pMsgManager->m_initialised) return 0;
    if (!InitRsaKeys()) MessageBox(GetSafeHwnd(), "加密数据内容出错!", "", MB_OK);
    m_pMsgManager->AsyncSelect(GetSafeHwnd());
    if (m_pMsgManager->m_initialised) BroadcastEntry();
    return 0;
}

BOOL CBuddyPanelDlg::OnInitDialog()
{
    m_bPresenceNotice = 0;
    CreateViews();
    SetTimer(kIdentityPassTimer, kFirstIdentityPassMs);
    SetTimer(kQuietPeriodTimer, kQuietPeriodMs);
    if (m_pSettings != nullptr && m_pSettings->AutoRefreshTime != 0) {
        if (m_pSettings->AutoRefreshTime < 10) m_pSettings->AutoRefreshTime = 10;
        SetTimer(kAutoRefreshTimer, static_cast<UINT>(m_pSettings->AutoRefreshTime) * 60000u);
    }
    return TRUE;
}

void CBuddyPanelDlg::RemoveBuddyFromGroupViews(BuddyRecord*)
{
    DumpHostListSoon();
}

void CBuddyPanelDlg::UpdateBuddyInGroupViews(BuddyRecord*)
{
    DumpHostListSoon();
}

void CBuddyPanelDlg::PostRefresh()
{
    const WPARAM keepBuddies = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) ? 1 : 0;
    PostMessage(WM_REFRESH_BUDDIES, keepBuddies, 0);
}

void CBuddyPanelDlg::DumpHostListSoon()
{
    // One write for a burst of changes: an entry storm would otherwise rewrite the file per buddy.
    if (m_bHostListDumpDue || !HostListDumpWanted()) return;
    m_bHostListDumpDue = true;
    QTimer::singleShot(kHostListDumpDelayMs, this, [this] {
        m_bHostListDumpDue = false;
        WriteHostListDump(m_buddyList);
        WriteBuddyViewDump(DescribeBuddyView());
    });
}

CChatDlg* CBuddyPanelDlg::OpenChatWith(BuddyRecord* buddy, QWidget* parent)
{
    if (buddy == nullptr) return nullptr;
    CMessengerApp* app = CMessengerApp::Current();
    CChatDlg* chat = app != nullptr ? app->OpenChatWindow(buddy, 0, 2, 0, parent) : nullptr;
    if (chat == nullptr) return nullptr;
    chat->Attach(m_pMsgManager, &m_buddyList, m_pSettings, m_pMessageHook, nullptr, m_pFileShareManager);
    DequeuePendingWindow(chat, TRUE, TRUE);
    return chat;
}
