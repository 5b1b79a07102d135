#include "groups/pending_invitations.h"

#include <algorithm>

bool PendingInvitations::Add(const PendingInvitation& invitation)
{
    const auto same = std::find_if(m_waiting.begin(), m_waiting.end(), [&invitation](const PendingInvitation& w) {
        return w.record.id == invitation.record.id && w.senderAddress == invitation.senderAddress;
    });
    if (same != m_waiting.end()) {
        // The repeat's record is the newer word; its notice is the one already shown.
        *same = invitation;
        return false;
    }
    if (m_waiting.size() >= kMaxWaiting) m_waiting.erase(m_waiting.begin());
    m_waiting.push_back(invitation);
    return TellSender(invitation.senderAddress);
}

bool PendingInvitations::TellSender(DWORD senderAddress)
{
    if (m_noticedSenders.count(senderAddress) != 0 || m_noticedSenders.size() >= kMaxNoticedSenders) return false;
    m_noticedSenders.insert(senderAddress);
    return true;
}

std::optional<PendingInvitation> PendingInvitations::Take(DWORD groupId)
{
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [groupId](const PendingInvitation& w) { return w.record.id == groupId; });
    if (found == m_waiting.end()) return std::nullopt;
    PendingInvitation taken = *found;
    m_waiting.erase(found);
    m_noticedSenders.erase(taken.senderAddress);
    return taken;
}

const PendingInvitation* PendingInvitations::NextToTell(DWORD senderAddress)
{
    const auto next = std::find_if(m_waiting.begin(), m_waiting.end(),
                                   [senderAddress](const PendingInvitation& w) { return w.senderAddress == senderAddress; });
    if (next == m_waiting.end() || !TellSender(senderAddress)) return nullptr;
    return &*next;
}

void PendingInvitations::Clear()
{
    m_waiting.clear();
    m_noticedSenders.clear();
}
