/*
 * Brings the messenger engine up, routes its window messages and takes it down again. Construction
 * loads the settings, settles the port and makes the message manager; Start then creates the
 * window, whose WM_CREATE prepares the keys and ties the sockets to it, and sets the timers. From
 * then on timer and socket messages drive the work through WindowProc. The port and the handlers
 * for transfers, voice and the like are set from outside, and shared default objects take their
 * place until then, so the accessors can return references without a null test by the caller.
 */
#include "net/engine/msg_engine_class.h"

#include "common/settings.h"
#include "net/engine/host_list_bounds.h"
#include "net/engine/host_list_peers.h"
#include "net/engine/message_hook.h"
#include "net/engine/peer_requests.h"
#include "net/engine/received_packet_records.h"
#include "net/engine/remote_negotiation.h"
#include "net/engine/share_answers.h"
#include "net/engine/share_password_guard.h"
#include "net/engine/share_walks.h"
#include "net/engine/waiting_datagrams.h"
#include "net/engine_timers.h"
#include "net/msg_manager.h"
#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kLowestPort = 10;
constexpr int kPortLimit = 49151;

constexpr UINT kFirstIdentityPassMs = 1000;

// The upper limit is exclusive: 10 and 49150 are usable, 9 and 49151 are not.
BOOL IsUsablePort(int port)
{
    return port >= kLowestPort && port < kPortLimit;
}

EnginePort g_noWindows;
TransferHandler g_noTransfers;
GroupHandler g_noGroups;
MediaHandler g_noMedia;
VoiceHandler g_noVoice;
PluginHandler g_noPlugins;
AssistServerHandler g_noAssistServer;

}  // namespace

// The delegated constructor first makes the helper objects, which the lambdas and calls below rely
// on. Once it has finished, an exception in this body would still run the destructor.
CMsgEngine::CMsgEngine(const EngineStart& start) : CMsgEngine(WithoutEngine{})
{
    SetSettings(new CSettings(0, 0));
    m_pSettings->Load();

    // The command line goes before the saved port, and the default comes last: with 0 on the
    // command line and 60000 saved, both are refused and the default is used. The choice is
    // written back to the settings object, so both agree.
    int port = IsUsablePort(start.commandLinePort) ? start.commandLinePort : m_pSettings->TovikPortNo;
    if (!IsUsablePort(port)) port = kDefaultMessengerPort;
    m_nPort = port;
    m_pSettings->TovikPortNo = port;

    m_pMsgManager = new CMsgManager(0, static_cast<WORD>(port), m_pSettings);
    if (!m_pMsgManager->m_initialised) {
        // Without the messenger port the program cannot work; the manager has told the user why.
        std::fflush(nullptr);
        // Ends the process without running destructors or exit handlers, which is why the output
        // streams are flushed first.
        std::_Exit(-1);
    }
    // The handler is looked up at each call, so one that is set after construction is used as
    // well.
    m_pMsgManager->m_serveDataConnection = [this](SOCKET socket) { Plugins().ServeDataConnection(socket); };
    m_pMsgManager->m_sendRoom.SetClassOf([this](const HostId& to) { return ClassOfSource(to); });

    m_pMessageHook = new MessageHook(m_pSettings);
    m_pNodePool = new CNodePool(kAnswerPoolNodes);
    m_buddyList.EnableIndex(kNameIndex);
    m_buddyList.EnableIndex(kAddressIndex);
}

// Makes the parts that need no settings or socket. The remote negotiation gets functions instead
// of references to the port and handlers, because these can be replaced later.
CMsgEngine::CMsgEngine(WithoutEngine)
    : m_receivedRecords(std::make_unique<ReceivedPacketRecords>()),
      m_hostListPeers(std::make_unique<HostListPeers>()),
      m_hostRoom(std::make_unique<HostListRoom>()),
      m_remote(std::make_unique<RemoteNegotiation>(RemoteNegotiationContext{
          m_pMsgManager, m_buddyList, [this]() -> EnginePort& { return Port(); },
          [this]() -> VoiceHandler& { return Voice(); },
          [this]() -> AssistServerHandler& { return AssistServer(); }})),
      m_peerRequests(std::make_unique<PeerRequests>(*this)),
      m_sharePasswordPrompts(std::make_unique<SharePasswordPrompts>()),
      m_sharePasswords(std::make_unique<SharePasswordGuard>()),
      m_pPort(&g_noWindows),
      m_waitingDatagrams(std::make_unique<WaitingDatagrams>())
{
    m_hostRoom->SetClassOf([this](const HostId& host) { return ClassOfListedHost(host); });
}

CMsgEngine::~CMsgEngine()
{
    // The windows above are gone by now: nothing more is reported to them.
    m_pPort = &g_noWindows;
    // Must happen here and not in the base class, whose destructor could no longer reach this
    // class's WindowProc. If a window exists, WM_DESTROY runs OnDestroy and the call below runs it
    // again, so OnDestroy has to bear a second call.
    DestroyWindow();
    // An engine whose window never existed still owns what its constructor made.
    OnDestroy();
}

bool CMsgEngine::DatagramsWait() const
{
    return !m_waitingDatagrams->Empty();
}

void CMsgEngine::SetPort(EnginePort* port)
{
    // Null means no windows; m_pPort itself never becomes null here, so it can be followed without
    // a test.
    m_pPort = port != nullptr ? port : &g_noWindows;
}

ChatEngineContext CMsgEngine::ChatContext()
{
    // The context borrows the engine's pointers and its lambda captures the engine, so it must not
    // be used after the engine is gone.
    return {m_pMsgManager, &m_buddyList, m_pSettings, m_pMessageHook, m_pFileShareManager, m_remote.get(),
            [this](const HostId& source) { return ClassOfSource(source); }};
}

BOOL CMsgEngine::SaveSettings(DWORD groups, BOOL allowInXmlMode, BOOL withSchedule)
{
    return m_pSettings != nullptr ? m_pSettings->Save(groups, allowInXmlMode, withSchedule) : FALSE;
}

LocalIdentity CMsgEngine::Local() const
{
    return m_pMsgManager != nullptr ? m_pMsgManager->Identity() : LocalIdentity{};
}

RemoteSessions& CMsgEngine::Remote()
{
    return *m_remote;
}

bool CMsgEngine::ViewerWatches(DWORD address) const
{
    const Negotiation& viewer = m_remote->m_states.viewer;
    // State 0 means no negotiation, so an address left over from an earlier one does not count.
    return viewer.state != 0 && viewer.address == address;
}

SourceClass CMsgEngine::ClassOfSource(const HostId& source) const
{
    return ClassifySource(source, {&m_buddyList, m_pSettings, m_markedByUser});
}

TransferHandler& CMsgEngine::Transfers() const
{
    return m_handlers.transfers != nullptr ? *m_handlers.transfers : g_noTransfers;
}

GroupHandler& CMsgEngine::Groups() const
{
    return m_handlers.groups != nullptr ? *m_handlers.groups : g_noGroups;
}

MediaHandler& CMsgEngine::Media() const
{
    return m_handlers.media != nullptr ? *m_handlers.media : g_noMedia;
}

VoiceHandler& CMsgEngine::Voice() const
{
    return m_handlers.voice != nullptr ? *m_handlers.voice : g_noVoice;
}

PluginHandler& CMsgEngine::Plugins() const
{
    return m_handlers.plugins != nullptr ? *m_handlers.plugins : g_noPlugins;
}

AssistServerHandler& CMsgEngine::AssistServer() const
{
    return m_handlers.assistance != nullptr ? *m_handlers.assistance : g_noAssistServer;
}

LRESULT CMsgEngine::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CREATE:
            return OnCreate();
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_TIMER:
            // This timer belongs to a modal wait: it ends that loop and is not passed on to
            // OnTimer.
            if (wParam == kWaitTimerId) {
                EndModalLoop(0);
                return 0;
            }
            OnTimer(wParam);
            return 0;
        default:
            break;
    }
    // Covers private messages from WM_USER up to 0x7FFE and registered ones from 0xC000; 0x8000 to
    // 0xBFFF goes straight to the base class. A result of 0 counts as not handled and falls
    // through to the base class too.
    if ((message >= WM_USER && message < 0x7FFF) || message >= 0xC000) {
        if (const LRESULT result = OnSocketMessage(message, wParam, lParam)) return result;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

int CMsgEngine::OnCreate()
{
    if (m_pMsgManager == nullptr || !m_pMsgManager->m_initialised) return 0;
    // A failure is only shown; creation goes on, since returning -1 here would destroy the window.
    if (!InitRsaKeys()) MessageBox(GetSafeHwnd(), "加密数据内容出错!", "", MB_OK);
    // Needs the window handle, so it cannot be done in the constructor.
    m_pMsgManager->AsyncSelect(GetSafeHwnd());
    // The entry goes out once the event loop turns: its wait between the probe and the entry would
    // otherwise hold back the main window by that delay at every start.
    if (m_pMsgManager->m_initialised) PostMessage(WM_ANNOUNCE_ENTRY);
    return 0;
}

void CMsgEngine::StartTimers()
{
    m_bPresenceNotice = 0;
    SetTimer(kIdentityPassTimer, kFirstIdentityPassMs);
    SetTimer(kQuietPeriodTimer, kQuietPeriodMs);
    if (m_nPort != kDefaultMessengerPort) SetTimer(kLonePortTimer, kLonePortCheckMs);
    if (m_pSettings != nullptr && m_pSettings->AutoRefreshTime != 0) {
        // The setting is in minutes, with 0 for off and 10 as the least: a value of 3 is raised to
        // 10 in the settings and gives 600000 ms.
        if (m_pSettings->AutoRefreshTime < 10) m_pSettings->AutoRefreshTime = 10;
        SetTimer(kAutoRefreshTimer, static_cast<UINT>(m_pSettings->AutoRefreshTime) * 60000u);
    }
}

std::unique_ptr<MsgEngine> MakeMsgEngine(const EngineStart& start)
{
    return std::make_unique<CMsgEngine>(start);
}

void CMsgEngine::Start()
{
    // The window comes first, as the timers are set on it.
    CreateWindowHandle();
    StartTimers();
}

void CMsgEngine::Stop()
{
    // Only the window goes; the engine object stays until its destructor runs.
    DestroyWindow();
}

bool CMsgEngine::Running() const
{
    return GetSafeHwnd() != nullptr;
}

void CMsgEngine::PostRefresh(bool keepBuddies)
{
    // Posted, not sent: the caller goes on before the refresh begins.
    PostMessage(WM_REFRESH_BUDDIES, keepBuddies ? 1 : 0, 0);
}
