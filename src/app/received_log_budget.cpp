#include "app/received_log_budget.h"

bool ReceivedLogBudget::Allow(std::uint64_t sender, DWORD now)
{
    // Checked before either is counted, so that a refusal costs no sender its share.
    if (m_perSender.Spent(sender, now) || m_inAll.Spent(0, now)) return false;
    m_perSender.Allow(sender, now);
    m_inAll.Allow(0, now);
    return true;
}
