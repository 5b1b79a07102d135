/*
 * Keeps a ledger of what automatic receives have reserved or written, and grants a new one only
 * what the ledger leaves free. A reservation enters at its full amount, shrinks to the real use
 * when settled, and drops out an hour later. One mutex guards the ledger, and the clock is read
 * under it, so a clock must not call back into the budget.
 */
#include "transfer/auto_receive_budget.h"

#include <algorithm>
#include <chrono>

namespace {

std::int64_t SteadySeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint64_t Rest(std::uint64_t limit, std::uint64_t taken)
{
    // Limits come with each call and may be lower than what was already taken; the unsigned
    // difference would then wrap.
    return taken < limit ? limit - taken : 0;
}

}  // namespace

AutoReceiveBudget::AutoReceiveBudget(Clock clock) : m_clock(clock ? std::move(clock) : Clock(SteadySeconds)) {}

ReceiveAmount AutoReceiveBudget::LeftLocked(DWORD sender, ReceiveAmount perSender)
{
    // A running receive counts until it settles, however long it takes; what it wrote counts for an
    // hour after that.
    const std::int64_t since = m_clock() - kWindowSeconds;
    // Settled at second 1000, an entry stops counting at 4600.
    std::erase_if(m_taken, [since](const Taken& taken) { return taken.settled && taken.time <= since; });
    ReceiveAmount own, all;
    for (const Taken& taken : m_taken) {
        all.files += taken.amount.files;
        all.bytes += taken.amount.bytes;
        if (taken.sender != sender) continue;
        own.files += taken.amount.files;
        own.bytes += taken.amount.bytes;
    }
    // With a limit of 100 files, 30 taken by this sender and 180 by all, 70 and 20 are left: it
    // may take 20.
    return {std::min(Rest(perSender.files, own.files), Rest(perSender.files * 2, all.files)),
            std::min(Rest(perSender.bytes, own.bytes), Rest(perSender.bytes * 2, all.bytes))};
}

ReceiveAmount AutoReceiveBudget::Left(DWORD sender, ReceiveAmount perSender)
{
    const std::lock_guard lock(m_mutex);
    return LeftLocked(sender, perSender);
}

std::uint64_t AutoReceiveBudget::Reserve(DWORD sender, ReceiveAmount amount, ReceiveAmount perSender)
{
    const std::lock_guard lock(m_mutex);
    const ReceiveAmount left = LeftLocked(sender, perSender);
    if (amount.files > left.files || amount.bytes > left.bytes) return 0;
    // Checked and entered under one lock, so two receives cannot take the same rest. Ids start at
    // 1, which leaves 0 to mean refusal.
    m_taken.push_back({++m_lastId, sender, m_clock(), amount, false});
    return m_lastId;
}

void AutoReceiveBudget::Settle(std::uint64_t reservation, ReceiveAmount used)
{
    const std::lock_guard lock(m_mutex);
    const auto taken =
        std::find_if(m_taken.begin(), m_taken.end(), [reservation](const Taken& t) { return t.id == reservation; });
    if (taken == m_taken.end() || taken->settled) return;
    // The use is capped at the reservation, so settling never raises the count.
    taken->amount = {std::min(used.files, taken->amount.files), std::min(used.bytes, taken->amount.bytes)};
    taken->time = m_clock();
    taken->settled = true;
    // Nothing written leaves nothing to count, so offers that bring nothing keep no entry.
    if (taken->amount.files == 0 && taken->amount.bytes == 0) m_taken.erase(taken);
}

AutoReceiveBudget& SharedAutoReceiveBudget()
{
    static AutoReceiveBudget budget;
    return budget;
}
