// The marks that only the shell sees the user give (net/user_marks.h), which make a host a marked
// source (net/source_ledger.h).
#include "app/messenger_app.h"
#include "net/msg_engine.h"

bool CMessengerApp::IsMarkedByUser(const HostId& host) const
{
    MsgEngine* engine = ConnectedEngine();
    const CBuddyList* hosts = engine != nullptr ? engine->ChatContext().hosts : nullptr;
    return m_userMarks.Hold(host, hosts, [this](const std::string& memberKey, DWORD address) {
        return m_groups.HasMemberVouchedAt(memberKey, address);
    });
}

void CMessengerApp::MarkConversation(const HostId& host)
{
    m_userMarks.WroteTo(host);
}
