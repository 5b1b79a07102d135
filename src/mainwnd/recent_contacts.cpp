// Recent contacts: keeping them, newest first, and opening the chat with one of them from the menus
// and the hot key.
#include "mainwnd/recent_contacts.h"

#include "chat/chat_dlg.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/string_helpers.h"
#include "controls/menu_table.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/shell_services.h"
#include "net/buddy_identity.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QAction>

#include <arpa/inet.h>
#include <algorithm>
#include <utility>

namespace {

// The opened chat window that shows the buddy of this identity, if any.
CChatDlg* ChatWindowOfIdentity(const CNodeList* windows, const std::string& identity)
{
    if (windows == nullptr) return nullptr;
    for (ListNode* node = windows->GetTail(); node != nullptr; node = windows->GetPrev(node)) {
        auto* chat = static_cast<CChatDlg*>(node);
        if (!chat->m_peers.empty() && chat->m_peers.front() != nullptr &&
            FixedFieldText(chat->m_peers.front()->identity) == identity)
            return chat;
    }
    return nullptr;
}

}  // namespace

void FillRecentContactItems(QMenu* menu, const std::vector<std::string>& displayTexts)
{
    if (menu == nullptr) return;
    for (UINT i = 0; i < kRecentContactItems && i < displayTexts.size(); ++i)
        if (QAction* item = FindMenuCommand(menu, ID_RECENT_CONTACT_FIRST + i))
            item->setText(GbkToQString(displayTexts[i]));
}

std::string CBuddyPanelDlg::FormatRecentContactText(const BuddyRecord* buddy) const
{
    if (buddy == nullptr) return {};
    std::string identity(FixedFieldText(buddy->identity));
    if (identity.size() == 12) {
        // A MAC address reads as six pairs.
        std::string pairs;
        for (std::size_t i = 0; i < 12; i += 2) pairs += (i > 0 ? "-" : "") + identity.substr(i, 2);
        identity = pairs;
    }
    std::string group(TrimWhiteSpace(FixedFieldText(buddy->localGroup)));
    if (group.empty()) group = std::string(TrimWhiteSpace(FixedFieldText(buddy->peerGroup)));
    std::string text = std::string(FixedFieldText(buddy->displayName)) + "(" + std::string(FixedFieldText(buddy->hostName)) + ")";
    if (!group.empty()) text += "(组名:" + group + ")";
    return text + "(IP:" + FormatIpAddress(ntohl(buddy->address)) + ")(" + std::string(FixedFieldText(buddy->userName)) +
           ")(" + identity + ")";
}

void CBuddyPanelDlg::AddRecentContact(const BuddyRecord* buddy, ContactBy by)
{
    if (buddy == nullptr || m_engine.Settings() == nullptr || buddy->identity[0] == '\0') return;
    const std::string identity(FixedFieldText(buddy->identity));
    const std::string text = FormatRecentContactText(buddy);
    CSettings& settings = *m_engine.EditSettings();
    std::vector<std::string>& keys = settings.lastPersonKeys;
    std::vector<std::string>& texts = settings.LASTPERSON_STR;
    texts.resize(keys.size());
    HostId& place = m_recentContactPlaces[identity];
    place.address = buddy->address;
    place.port = buddy->port;
    // Every message adds its peer again; a list that would not change is not stored again, since a
    // store is a synchronous write of the whole settings file that would delay each message.
    if (!keys.empty() && keys.front() == identity && texts.front() == text) return;
    const auto known = std::find(keys.begin(), keys.end(), identity);
    if (known != keys.end()) {
        texts.erase(texts.begin() + (known - keys.begin()));
        keys.erase(known);
    }
    keys.insert(keys.begin(), identity);
    texts.insert(texts.begin(), text);
    // Only the first ten are shown and stored; one pushed out can only come back at the front.
    while (keys.size() > kRecentContactItems) {
        m_recentContactPlaces.erase(keys.back());
        keys.pop_back();
        texts.pop_back();
    }
    // Peers heard in turn would otherwise rewrite the settings file once a message each; what waits
    // is stored with the engine's settings at the end of the run.
    if (by == ContactBy::kHearing)
        m_recentContactsSave.Soon();
    else
        m_recentContactsSave.Now();
}

void CBuddyPanelDlg::StoreRecentContacts()
{
    m_engine.SaveSettings(kSaveRecentContacts, TRUE, FALSE);
}

BuddyRecord* CBuddyPanelDlg::FindBuddyByIdentity(const std::string& identity, const HostId* place) const
{
    return FindHostOfIdentity(m_engine.Hosts(), m_engine.Settings(), identity, place);
}

BuddyRecord* CBuddyPanelDlg::FindRecentContact(const std::string& identity) const
{
    const auto known = m_recentContactPlaces.find(identity);
    return FindBuddyByIdentity(identity, known != m_recentContactPlaces.end() ? &known->second : nullptr);
}

BuddyRecord* CBuddyPanelDlg::FindBuddyByAddress(DWORD address) const
{
    return m_engine.Hosts().FindFirstAt(address);
}

CChatDlg* CBuddyPanelDlg::OpenRecentContactChat(BuddyRecord* buddy)
{
    CChatDlg* chat = Shell().OpenChatWindow(buddy, ChatShowMode::kShow);
    if (chat == nullptr) return nullptr;
    chat->Attach(m_engine.ChatContext());
    chat->SendReadNotice();
    DequeuePendingWindow(chat, TRUE, TRUE);
    return chat;
}

void CBuddyPanelDlg::RegisterRecentContactCommands()
{
    m_commands.Add(ID_RECENT_CONTACT_FIRST, ID_RECENT_CONTACT_FIRST + kRecentContactItems - 1,
                   [this](UINT id) { OnRecentContactCommand(id); });
    // Its item is greyed, as in the tray menu; the command itself opens the send-to-address dialog.
    m_commands.Add(ID_SEND_TO_ADDRESS, 0, [this](UINT id) { OnRecentContactCommand(id); },
                   [](UINT) { return CommandState{false, false}; });
}

BOOL CBuddyPanelDlg::OnRecentContactCommand(UINT id)
{
    if (id == ID_SEND_TO_ADDRESS) {
        Shell().OpenSendToIp(0);
        return TRUE;
    }
    if (id < ID_RECENT_CONTACT_FIRST || id >= ID_RECENT_CONTACT_FIRST + kRecentContactItems) return FALSE;
    const std::size_t index = id - ID_RECENT_CONTACT_FIRST;
    if (m_engine.Settings() == nullptr || index >= m_engine.Settings()->lastPersonKeys.size() ||
        index >= m_engine.Settings()->LASTPERSON_STR.size())
        return TRUE;
    const std::string& identity = m_engine.Settings()->lastPersonKeys[index];
    if (BuddyRecord* buddy = FindRecentContact(identity)) {
        OpenRecentContactChat(buddy);
        return TRUE;
    }
    const std::string question =
        m_engine.Settings()->LASTPERSON_STR[index] + "  不在线或已下线!, 您是否要继续发送消息?";
    if (MessageBox(nullptr, question, "提示", MB_YESNO | MB_ICONINFORMATION) != IDYES) return TRUE;
    if (CChatDlg* chat = ChatWindowOfIdentity(Shell().ChatWindows(), identity)) {
        chat->ShowAndActivate(FALSE);
        return TRUE;
    }
    // The address is the one last seen with this identity, never read out of the display text,
    // which begins with a name the peer chose; unknown in this run, the user types it.
    const auto known = m_recentContactPlaces.find(identity);
    Shell().OpenSendToIp(known != m_recentContactPlaces.end() ? ntohl(known->second.address) : 0);
    return TRUE;
}
