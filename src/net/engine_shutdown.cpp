#include "common/settings.h"
#include "common/settings_keys.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/messenger_app.h"
#include "net/message_hook.h"
#include "net/msg_manager.h"
#include "platform/crypto_provider.h"

void CBuddyPanelDlg::OnDestroy()
{
    if (m_bClosing) return;
    m_bClosing = 1;
    if (g_pBuddyPanel == this) g_pBuddyPanel = nullptr;

    if (m_pMsgManager != nullptr && m_pMsgManager->m_initialised && GetSafeHwnd() != nullptr) {
        BroadcastExit();
        if (m_pMainDlg != nullptr) m_pMainDlg->TrayCommand(2, nullptr, nullptr);
    }
    if (m_pMainDlg != nullptr && m_pSettings != nullptr) {
        m_pSettings->HideMode = m_pMainDlg->m_nHideMode;
        const WindowRect& rect = m_pMainDlg->m_rcLastWindow;
        m_pSettings->WndLeft = rect.left;
        m_pSettings->WndTop = rect.top;
        m_pSettings->WndWidth = rect.right - rect.left;
        m_pSettings->WndHeight = (m_pMainDlg->m_nHideMode == 3 || m_pMainDlg->m_nHideMode == 4)
                                     ? m_pMainDlg->m_nDockHeight
                                     : rect.bottom - rect.top;
    }
    // The settings are written before anything of the engine is freed.
    if (m_pSettings != nullptr && !m_bClearSettings) {
        m_pSettings->Save(kSaveMainValues, TRUE, FALSE);
        m_pSettings->Save(kSaveGroupRooms, FALSE, FALSE);
    }
    if (m_pMsgManager != nullptr) m_pMsgManager->CloseSockets();
    if (m_pSettings != nullptr) {
        for (KeySet* keys : {&m_pSettings->baseKeys, &m_pSettings->enhancedKeys}) {
            if (keys->privateKey != 0) CryptDestroyKey(keys->privateKey);
            keys->privateKey = 0;
        }
    }

    while (m_buddyList.GetCount() > 0) {
        BuddyRecord* buddy = m_buddyList.GetAt(0);
        if (!m_buddyList.Remove(buddy)) break;  // a list that refuses cannot be emptied further
        DiscardBuddy(buddy);
    }
    m_addressMap.clear();

    CMessengerApp* app = CMessengerApp::Current();
    if (app != nullptr && app->m_pSettings == m_pSettings) app->m_pSettings = nullptr;
    delete m_pMsgManager;
    m_pMsgManager = nullptr;
    delete m_pSettings;
    m_pSettings = nullptr;
    delete m_pNodePool;
    m_pNodePool = nullptr;
    delete m_pMessageHook;
    m_pMessageHook = nullptr;
}
