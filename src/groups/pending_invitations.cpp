/*
 * Keeps the waiting list and the ledger in step through the charge number that ties an invitation
 * to its ledger item. Add looks for a repeat, then charges the ledger, removes what that evicted
 * and only then appends. Take and Clear release the charges of what they remove.
 */
#include "groups/pending_invitations.h"

#include <algorithm>

PendingInvitations::Result PendingInvitations::Add(PendingInvitation invitation, SourceClass sourceClass)
{
    const auto same = std::find_if(m_waiting.begin(), m_waiting.end(), [&invitation](const PendingInvitation& w) {
        return w.record.id == invitation.record.id && w.senderAddress == invitation.senderAddress;
    });
    // A repeat keeps its old charge, so the ledger still holds one item for it and nothing is
    // evicted.
    if (same != m_waiting.end()) {
        // The repeat's record is the newer word; its notice is the one already shown.
        invitation.charge = same->charge;
        *same = std::move(invitation);
        m_ledger.Touch(same->charge);
        return {Added::kRepeat, {}};
    }
    invitation.charge = ++m_lastCharge;
    const SourceLedger::Admission admission =
        m_ledger.Charge(invitation.charge, invitation.senderAddress, sourceClass);
    Result result;
    // Evictions are carried out before the admission test, as the ledger has already given those
    // items up.
    for (const SourceLedger::Item evicted : admission.evicted)
        result.pushedOut.push_back(Erase(evicted));
    if (!admission.admitted) return result;
    m_waiting.push_back(std::move(invitation));
    result.added = Added::kToTell;
    return result;
}

// The charge must belong to a waiting invitation, as the search result is used untested. Nothing
// is released here.
PendingInvitation PendingInvitations::Erase(SourceLedger::Item charge)
{
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [charge](const PendingInvitation& w) { return w.charge == charge; });
    PendingInvitation erased = std::move(*found);
    m_waiting.erase(found);
    return erased;
}

std::optional<PendingInvitation> PendingInvitations::Take(DWORD groupId, std::optional<DWORD> senderAddress)
{
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const PendingInvitation& w) {
        return w.record.id == groupId && (!senderAddress || w.senderAddress == *senderAddress);
    });
    if (found == m_waiting.end()) return std::nullopt;
    PendingInvitation taken = std::move(*found);
    m_waiting.erase(found);
    m_ledger.Release(taken.charge);
    return taken;
}

void PendingInvitations::Clear()
{
    for (const PendingInvitation& waiting : m_waiting) m_ledger.Release(waiting.charge);
    m_waiting.clear();
    // Discards the drop counts too, so the next TakeDrops starts afresh.
    m_ledger.TakeDrops();
}
