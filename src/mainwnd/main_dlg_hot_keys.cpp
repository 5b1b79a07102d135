// The main window's global hot keys, registered from the settings' four key pairs.
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_window_tray.h"
#include "platform/hot_keys.h"
#include "platform/message_box.h"

namespace {

// The hot-key control stores shift 1, control 2, alt 4; the registration wants alt 1, control 2, shift 4.
UINT RegistrationModifiers(WORD controlFlags)
{
    return ((controlFlags & 1) ? MOD_SHIFT : 0) | ((controlFlags & 2) ? MOD_CONTROL : 0) |
           ((controlFlags & 4) ? MOD_ALT : 0);
}

}  // namespace

void CMainDlg::RegisterHotKeys()
{
    const CSettings* settings = BuddyPanel() != nullptr ? BuddyPanel()->m_pSettings : nullptr;
    if (settings == nullptr) return;
    for (int pair = 0; pair < 4; ++pair) {
        const int id = kHotKeyIds[pair];
        if (settings->modifiers[pair] == 0 && settings->virtualcode[pair] == 0) {
            UnregisterHotKey(GetSafeHwnd(), id);
            continue;
        }
        const BOOL registered = RegisterHotKey(
            GetSafeHwnd(), id, RegistrationModifiers(settings->modifiers[pair]), settings->virtualcode[pair]);
        // Only the unread-message key is worth a word; the others fail quietly.
        if (!registered && id == kUnreadHotKey)
            MessageBox(GetSafeHwnd(), "热键注册失败，可能重复了！", "tovik", MB_OK);
    }
}

void CMainDlg::OnHotKey(WPARAM id)
{
    // The boss key, the recent-contact chat and the screen capture belong to commands not built yet.
    if (id != kUnreadHotKey) return;
    if (m_pTrayHost->PendingWindowCount() > 0)
        m_pTrayHost->OpenFirstPendingWindow();
    else
        SendMessage(WM_SHOW_MAIN_WINDOW);
}
