// The marks that only the shell knows, which make a host a marked source (net/source_ledger.h).
#include "app/messenger_app.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/buddy_identity.h"
#include "net/msg_engine.h"

bool CMessengerApp::IsMarkedByUser(const HostId& host) const
{
    if (m_userConversations.count(HostKey(host)) != 0) return true;
    // A member of a room the user is in, speaking from the address its key is vouched for.
    const CMsgEngine* engine = ConnectedEngine();
    if (!m_groups.HoldsAny() || engine == nullptr) return false;
    const BuddyRecord* listed = engine->m_buddyList.FindByAddress(&host);
    if (listed == nullptr) return false;
    const std::string memberKey(FixedFieldText(listed->identity));
    if (memberKey.empty() || !m_groups.m_trust.VouchedAt(memberKey, host.address)) return false;
    for (const GroupRecord& room : m_groups.m_records)
        if (m_groups.IsMember(room.id, memberKey)) return true;
    return false;
}

void CMessengerApp::MarkConversation(const HostId& host)
{
    m_userConversations.insert(HostKey(host));
    CMsgEngine* engine = ConnectedEngine();
    if (engine == nullptr || engine->m_pSettings == nullptr) return;
    const BuddyRecord* written = engine->m_buddyList.FindByAddress(&host);
    if (written == nullptr || MemoStandingOf(*written, *engine->m_pSettings) != MemoStanding::kClaims) return;
    // The buddy as listed where its entries held: its key, when known, tells a copier.
    const std::string identity(FixedFieldText(written->identity));
    const DWORD heldAt = MemoAddress(*engine->m_pSettings, identity);
    const BuddyRecord* holder = nullptr;
    for (int i = 0; i < engine->m_buddyList.GetCount() && holder == nullptr; ++i) {
        const BuddyRecord* listed = engine->m_buddyList.GetAt(i);
        if (listed != nullptr && listed->address == heldAt && FixedFieldText(listed->identity) == identity)
            holder = listed;
    }
    if (!BindMemoEntries(*written, holder, *engine->m_pSettings)) return;
    if (CBuddyPanelDlg* panel = m_engineShell.LivePanel()) panel->ShowMemoDataAnew();
}
