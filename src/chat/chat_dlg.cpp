/*
 * Builds and tears down the one-to-one chat window, routes its window messages and keeps a slot
 * for the latest received message. Attach has to supply a file-share manager before IsInitialized
 * turns true, and AddPeer gives the window its recipient. TakeReceivedMessage fills the slot,
 * whose sender address and port OnDeliveryConfirmed later compares with an incoming confirmation.
 * News and commands for the main window go to one handle that the chat windows share.
 */
#include "chat/chat_dlg.h"

#include "chat/chat_file_panel.h"
#include "chat/chat_font_qt.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "net/received_message_dump.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"

#include <algorithm>

constexpr UINT WM_CHAT_WINDOW_CONFIRMED = WM_USER + 111;
// The window cannot be made smaller than this.
constexpr int kMinChatWidth = 348;
constexpr int kMinChatHeight = 260;

namespace {
HWND g_hConfirmationWindow = nullptr;
}  // namespace

void SetChatConfirmationWindow(HWND window)
{
    g_hConfirmationWindow = window;
}

void PostChatConfirmationCommand(UINT id)
{
    if (g_hConfirmationWindow != nullptr) ::PostMessage(g_hConfirmationWindow, WM_COMMAND, id, 0);
}

CChatDlg::CChatDlg(QWidget* parent)
    : QWidget(parent), m_linkTitle(nullptr), m_linkSide(nullptr), m_windowFont(QFontOfChatFont(DefaultChatFont()))
{
    setWindowTitle(GbkToQString("对话"));
    setMinimumSize(kMinChatWidth, kMinChatHeight);
    CreateControls();
    RegisterCommands();
}

CChatDlg::~CChatDlg()
{
    // The view's viewport sends events while the view member is torn down; the filter must not see them.
    m_viewMsg.viewport()->removeEventFilter(this);
    DestroyWindow();
    CNodeList::Unlink(this);
    // Gives back the reference AddPeer took on each record.
    for (BuddyRecord* peer : m_peers)
        ReleaseBuddy(peer);
}

LRESULT CChatDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        OnInitDialog();
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_COMMAND:
        // Only the low 16 bits are taken as the control id; the result is 0 for a handled command
        // and 1 for an unknown one.
        return OnCommand(static_cast<UINT>(wParam & 0xFFFF)) ? 0 : 1;
    default:
        break;
    }
    if (OnDoodleMessage(message, wParam)) return 0;
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CChatDlg::Attach(const ChatEngineContext& engine)
{
    m_pMsgManager = engine.manager;
    m_pBuddyList = engine.hosts;
    m_pSettings = engine.settings;
    m_pMessageHook = engine.hook;
    m_pFileShareManager = engine.shares;
    m_pRemote = engine.remote;
    m_classOfSource = engine.classOfSource;
    // Each attach takes a fresh packet number; without a manager the old one stays.
    if (m_pMsgManager != nullptr) m_nPacketNo = static_cast<LONG>(m_pMsgManager->NextPacketNumber());
}

ChatEngineContext CChatDlg::EngineContext() const
{
    return {m_pMsgManager, m_pBuddyList, m_pSettings, m_pMessageHook, m_pFileShareManager, m_pRemote, m_classOfSource};
}

BOOL CChatDlg::IsInitialized() const
{
    return m_pFileShareManager != nullptr;
}

void CChatDlg::AddPeer(BuddyRecord* buddy)
{
    RetainBuddy(buddy);
    m_peers.push_back(buddy);
    // Keeps the send states in step with m_peers, one new entry for each peer added.
    m_sendStates.emplace_back();
}

DWORD CChatDlg::PeerAddress() const
{
    return m_peers.empty() ? 0 : m_peers.front()->address;
}

void CChatDlg::TakeReceivedMessage(const MsgPacket* packet)
{
    // Cleared first, so an unencrypted message does not keep the cipher mode of the one before it.
    m_dwCryptMode = 0;
    m_recvTime = LocalUnixSeconds();
    m_recvPacket = packet != nullptr ? *packet : MsgPacket{};
    m_bRecvReadable = TRUE;
    if ((m_recvPacket.command & kOptionEncrypted) != 0) m_bRecvReadable = DecryptReceived();
}

void CChatDlg::DumpReceivedMessage() const
{
    AppendReceivedMessageDump(m_recvPacket.address, m_recvPacket.command, m_bRecvReadable, m_recvPacket.data);
}

BOOL CChatDlg::IsShown() const
{
    return isVisible();
}

MessageSendPasses& CChatDlg::SendPasses()
{
    return *this;
}

BOOL CChatDlg::DecryptReceived()
{
    // Without settings the message cannot be deciphered, so it counts as unreadable and the mode
    // stays 0.
    if (m_pSettings == nullptr) return FALSE;
    DWORD mode = 0;
    const BOOL readable = DecryptMessageText(*m_pSettings, m_recvPacket.data, kMaxPacketSize, &mode);
    m_dwCryptMode = mode;
    return readable;
}

BOOL CChatDlg::OnDeliveryConfirmed(const MsgPacket* packet, DWORD packetNo)
{
    if (packet->address != m_recvPacket.address || packet->port != m_recvPacket.port ||
        packetNo != m_dwReadCheckPacketNo)
        return FALSE;
    // The timer slot is cleared on the first match, so a repeated confirmation still returns TRUE
    // but posts nothing more.
    if (m_nReadCheckTimer == kReadConfirmTimer) {
        KillTimer(kReadConfirmTimer);
        m_nReadCheckTimer = 0;
        // A visible window is not reported; for a hidden one the post carries its pointer in
        // lParam.
        if (isHidden() && g_hConfirmationWindow != nullptr)
            ::PostMessage(g_hConfirmationWindow, WM_CHAT_WINDOW_CONFIRMED, 0, reinterpret_cast<LPARAM>(this));
    }
    return TRUE;
}

void CChatDlg::FillSendFileList(BOOL autoSend)
{
    // File panel: the send list shows m_sendFiles; files dropped on a buddy may go at once.
    if (m_filePanel == nullptr) return;
    m_filePanel->FillSendFileList();
    // The list is filled before the send handler runs; with no handler set, the files just stay
    // listed.
    if (autoSend && m_filePanel->m_sendNow) m_filePanel->m_sendNow();
}

int CChatDlg::QueueSendFiles(const std::vector<DroppedFile>& files)
{
    return AppendUnlistedFiles(m_sendFiles, files);
}
