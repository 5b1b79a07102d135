// The marks that only the shell knows, which make a host a marked source (net/source_ledger.h).
#include "app/messenger_app.h"
#include "common/string_helpers.h"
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
    // The host at that address and port ranks as marked; a memo name or group stays where the user
    // gave it (net/buddy_identity.h), so answering a claimant never moves it.
    m_userConversations.insert(HostKey(host));
}
