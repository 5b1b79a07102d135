#include "common/config_store.h"
#include "common/file_helpers.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/settings_maker_key.h"
#include "net/engine/host_list_bounds.h"
#include "net/engine/message_hook.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine/remote_negotiation.h"
#include "net/engine/share_walks.h"
#include "net/msg_manager.h"
#include "platform/crypto_provider.h"

#include <string>

namespace {

// What the user asked to clear before quitting: the XML settings file goes to the trash, or the
// maker's whole key in the registry, with every setting, group record, memo and schedule under it.
// Nothing is reported: the program is ending.
void EraseStoredSettings(const CSettings& settings)
{
    if (settings.useXml) {
        const std::string path = settings.xmlPath;
        if (!FileExists(path) || IsFolder(path)) return;
        ShellDeleteFile(path, FALSE);
        if (FileExists(path)) RemovePath(path);  // no trash to take it
        return;
    }
    CConfigStore store(nullptr, nullptr, std::string(), FALSE);
    if (store.OpenRootKey(nullptr, nullptr)) store.DeleteKeyTree(kMakerKey);
}

}  // namespace

void CMsgEngine::OnDestroy()
{
    if (m_bClosing) return;
    m_bClosing = 1;
    // Walks under way end first (each is bounded); nothing asked for is answered any more.
    m_shareWalks.reset();

    if (m_pMsgManager != nullptr && m_pMsgManager->m_initialised && GetSafeHwnd() != nullptr) {
        // The peers of running sessions hear their end before the exit itself.
        m_remote->EndAll();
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
    if (m_pSettings != nullptr && m_bClearSettings) {
        EraseStoredSettings(*m_pSettings);
    } else if (m_pSettings != nullptr) {
        // The recent contacts too: those heard last may still wait for their paced store.
        m_pSettings->Save(kSaveMainValues | kSaveRecentContacts, TRUE, FALSE);
        m_pSettings->Save(kSaveGroupRooms, FALSE, FALSE);
    }
    // The windows hold pointers to the engine's objects, so they go before any of them.
    Port().DestroyChatAndGroupWindows();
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
        m_hostRoom->Left(*buddy);
        DiscardBuddy(buddy);
    }
    m_addressMap.clear();

    delete m_pMsgManager;
    m_pMsgManager = nullptr;
    // The file-share manager belongs to the transfer handler, which frees it when the panel goes.
    m_pFileShareManager = nullptr;
    delete m_pSettings;
    SetSettings(nullptr);
    delete m_pNodePool;
    m_pNodePool = nullptr;
    delete m_pMessageHook;
    m_pMessageHook = nullptr;
    Port().BuddyViews().DestroySettingsDialog();
}
