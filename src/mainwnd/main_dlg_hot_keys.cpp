// The main window's global hot keys, registered from the settings' four key pairs, and their actions.
#include "chat/chat_dlg.h"
#include "chat/multi_chat_dlg.h"
#include "common/settings.h"
#include "desktop/hot_keys.h"
#include "groups/group_chat_dlg.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "mainwnd/shell_services.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QPointer>

#include <string>

BOOL g_bBossKeyHidden = FALSE;

namespace {

// The windows the boss key hid, in the order hidden.
constexpr int kBossKeyTableSize = 100;
QPointer<QWidget> g_bossKeyWindows[kBossKeyTableSize];
int g_nBossKeyCount = 0;

// The hot-key control stores shift 1, control 2, alt 4; the registration wants alt 1, control 2, shift 4.
UINT RegistrationModifiers(WORD controlFlags)
{
    return ((controlFlags & 1) ? MOD_SHIFT : 0) | ((controlFlags & 2) ? MOD_CONTROL : 0) |
           ((controlFlags & 4) ? MOD_ALT : 0);
}

// The stored pair's names are crossed: the value named "virtualcode" holds the control's flags and
// the value named "modifiers" the key.
BOOL RegisterStoredHotKey(HWND window, const CSettings& settings, int pair)
{
    return RegisterHotKey(window, kHotKeyIds[pair], RegistrationModifiers(settings.virtualcode[pair]),
                          settings.modifiers[pair]);
}

}  // namespace

void CMainDlg::RegisterHotKeys()
{
    const CSettings* settings = m_settings;
    if (settings == nullptr) return;
    for (int pair = 0; pair < 4; ++pair) {
        const int id = kHotKeyIds[pair];
        if (settings->modifiers[pair] == 0 && settings->virtualcode[pair] == 0) {
            UnregisterHotKey(GetSafeHwnd(), id);
            continue;
        }
        const BOOL registered = RegisterStoredHotKey(GetSafeHwnd(), *settings, pair);
        // Only the unread-message key is worth a word; the others fail quietly.
        if (!registered && id == kUnreadHotKey)
            MessageBox(GetSafeHwnd(), "热键注册失败，可能重复了！", "tovik", MB_OK);
    }
}

void CMainDlg::ReregisterHotKey(int pair)
{
    const CSettings* settings = m_settings;
    if (settings == nullptr || pair < 0 || pair > 3) return;
    UnregisterHotKey(GetSafeHwnd(), kHotKeyIds[pair]);
    if (settings->modifiers[pair] != 0 || settings->virtualcode[pair] != 0)
        RegisterStoredHotKey(GetSafeHwnd(), *settings, pair);
}

void CMainDlg::OnHotKey(WPARAM id)
{
    switch (id) {
        case kUnreadHotKey:
            if (m_pTrayHost->PendingWindowCount() > 0)
                OpenFirstPendingWindow();
            else
                SendMessage(WM_SHOW_MAIN_WINDOW);
            break;
        case kBossHotKey:
            ToggleBossKey(g_bBossKeyHidden);
            g_bBossKeyHidden = !g_bBossKeyHidden;
            break;
        case kRecentContactHotKey:
            ChatWithRecentContact();
            break;
        default:
            CaptureForActiveWindow();
            break;
    }
}

void CMainDlg::ChatWithRecentContact()
{
    CBuddyPanelDlg* panel = BuddyPanel();
    const CSettings* settings = m_settings;
    if (settings == nullptr) return;
    for (const std::string& identity : settings->lastPersonKeys) {
        BuddyRecord* buddy = panel->FindRecentContact(identity);
        if (buddy == nullptr) continue;
        if (CChatDlg* chat = panel->OpenRecentContactChat(buddy)) {
            chat->ShowAndActivate(FALSE);
            return;
        }
    }
    // With no recent contact online the multi-person window opens.
    Shell().OpenMultiChat(0, "", 0, "");
}

namespace {

// The shown window of the list that is, or holds, the active window.
template <class Window>
Window* ActiveWindowOf(const CNodeList* windows, const QWidget* active)
{
    if (windows == nullptr) return nullptr;
    for (ListNode* node = windows->GetTail(); node != nullptr; node = windows->GetPrev(node)) {
        auto* window = static_cast<Window*>(node);
        if (window->isVisible() && (window == active || window->isAncestorOf(active))) return window;
    }
    return nullptr;
}

}  // namespace

void CMainDlg::CaptureForActiveWindow()
{
    if (m_bCaptureBusy) return;
    m_bCaptureBusy = TRUE;
    // The chat window in front captures for itself, with its own capture button's command.
    const QWidget* active = QApplication::activeWindow();
    if (active != nullptr) {
        const ShellServices& shell = Shell();
        CMultiChatDlg* multi = shell.MultiChat();
        if (CChatDlg* chat = ActiveWindowOf<CChatDlg>(shell.ChatWindows(), active))
            chat->SendMessage(WM_COMMAND, ID_CHAT_CAPTURE);
        else if (CGroupChatDlg* room = ActiveWindowOf<CGroupChatDlg>(shell.GroupWindows(), active))
            room->SendMessage(WM_COMMAND, kChatCapture);
        else if (multi != nullptr && multi->isVisible() && (multi == active || multi->isAncestorOf(active)))
            multi->SendMessage(WM_COMMAND, kMultiCapture);
    }
    m_bCaptureBusy = FALSE;
}

void CMainDlg::ToggleBossKey(BOOL restore)
{
    if (restore) {
        while (g_nBossKeyCount > 0) {
            --g_nBossKeyCount;
            if (QWidget* window = g_bossKeyWindows[g_nBossKeyCount]) window->show();
            g_bossKeyWindows[g_nBossKeyCount] = nullptr;
        }
        m_pTray->m_trayIcon.ShowAgain();
        return;
    }
    g_nBossKeyCount = 0;
    // Windows past the table's end stay shown: hidden, nothing could bring them back.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (g_nBossKeyCount == kBossKeyTableSize) break;
        if (!window->isWindow() || !window->isVisible()) continue;
        g_bossKeyWindows[g_nBossKeyCount++] = window;
        window->hide();
    }
    m_pTray->m_trayIcon.Hide();
}
