/*
 * Ends the engine: it announces the exit, takes over the main window's placement, writes the
 * settings, then frees the buddies and the engine's own objects. The order matters, since the exit
 * needs open sockets and the save needs live settings.
 */
#include "common/settings.h"
#include "common/settings_keys.h"
#include "net/message_hook.h"
#include "net/msg_engine.h"
#include "net/msg_manager.h"
#include "platform/crypto_provider.h"

void CMsgEngine::OnDestroy()
{
    // A repeated call stops here, so the objects are deleted once.
    if (m_bClosing) return;
    m_bClosing = 1;

    if (m_pMsgManager != nullptr && m_pMsgManager->m_initialised && GetSafeHwnd() != nullptr) {
        BroadcastExit();
        Port().TrayCommand(TrayOperation::kRemove, nullptr);
    }
    if (WindowPlacement placement; m_pSettings != nullptr && Port().GetPlacementToSave(&placement)) {
        m_pSettings->HideMode = placement.hideMode;
        m_pSettings->WndLeft = placement.left;
        m_pSettings->WndTop = placement.top;
        m_pSettings->WndWidth = placement.width;
        m_pSettings->WndHeight = placement.height;
    }
    // The settings are written before anything of the engine is freed.
    if (m_pSettings != nullptr && !m_bClearSettings) {
        m_pSettings->Save(kSaveMainValues, TRUE, FALSE);
        m_pSettings->Save(kSaveGroupRooms, FALSE, FALSE);
    }
    if (m_pMsgManager != nullptr) m_pMsgManager->CloseSockets();
    if (m_pSettings != nullptr) {
        // Zeroing a destroyed handle marks the key as gone, so it cannot be destroyed twice.
        for (KeySet* keys : {&m_pSettings->baseKeys, &m_pSettings->enhancedKeys}) {
            if (keys->privateKey != 0) CryptDestroyKey(keys->privateKey);
            keys->privateKey = 0;
        }
    }

    // Each buddy leaves the list before it is discarded, so the list never holds a discarded
    // record.
    while (m_buddyList.GetCount() > 0) {
        BuddyRecord* buddy = m_buddyList.GetAt(0);
        if (!m_buddyList.Remove(buddy)) break;  // a list that refuses cannot be emptied further
        DiscardBuddy(buddy);
    }
    m_addressMap.clear();

    delete m_pMsgManager;
    m_pMsgManager = nullptr;
    delete m_pSettings;
    m_pSettings = nullptr;
    delete m_pNodePool;
    m_pNodePool = nullptr;
    delete m_pMessageHook;
    m_pMessageHook = nullptr;
}
