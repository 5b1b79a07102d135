// The marks that only the shell knows, which make a host a marked source (net/source_ledger.h).
#include "app/messenger_app.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"

bool CMessengerApp::IsMarkedByUser(const CBuddyPanelDlg& panel, const HostId& host) const
{
    if (m_userConversations.count(HostKey(host)) != 0) return true;
    // A member of a room the user is in, speaking from the address its key is vouched for.
    if (!m_groups.HoldsAny()) return false;
    const BuddyRecord* listed = panel.m_buddyList.FindByAddress(&host);
    if (listed == nullptr) return false;
    const std::string memberKey(FixedFieldText(listed->identity));
    if (memberKey.empty() || !m_groups.m_trust.VouchedAt(memberKey, host.address)) return false;
    for (const GroupRecord& room : m_groups.m_records)
        if (m_groups.IsMember(room.id, memberKey)) return true;
    return false;
}
