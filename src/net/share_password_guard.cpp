/*
 * Counts wrong passwords in one-minute windows, one for each address and one over all, each opened
 * by its first wrong answer. Check tests the overall cap, then the address's own count, and only
 * then compares the passwords, so while a lock runs even the right one is refused. The table of
 * addresses is bounded, and CountOf makes room in it.
 */
#include "net/share_password_guard.h"

namespace {

constexpr DWORD kMinuteMs = 60000;

}  // namespace

SharePasswordGuard::SharePasswordGuard(int wrongPerMinute, int wrongPerMinuteInAll, std::size_t maxAddresses)
    : m_wrongPerMinute(wrongPerMinute),
      m_wrongPerMinuteInAll(wrongPerMinuteInAll),
      m_maxAddresses(maxAddresses)
{
}

bool SharePasswordGuard::Running(const Minute& minute, DWORD now)
{
    // Tick counts wrap around: the difference tells the age.
    return minute.wrong > 0 && now - minute.start < kMinuteMs;
}

bool SharePasswordGuard::Locked(const Minute& minute, int cap, DWORD now)
{
    return Running(minute, now) && minute.wrong >= cap;
}

void SharePasswordGuard::CountWrong(Minute& minute, DWORD now)
{
    // The minute starts at its first wrong answer: one at tick 1000 keeps counting until 61000,
    // whatever comes in between.
    if (!Running(minute, now)) minute = Minute{now, 0};
    ++minute.wrong;
}

SharePasswordGuard::Minute* SharePasswordGuard::CountOf(std::uint32_t address, DWORD now)
{
    const auto found = m_addresses.find(address);
    if (found != m_addresses.end()) return &found->second;
    // Ended minutes go first; then the oldest address that is not locked out. A locked address is never
    // forgotten before its lock ends, or guessing from many addresses would free it.
    if (m_addresses.size() >= m_maxAddresses)
        std::erase_if(m_addresses, [now](const auto& entry) { return !Running(entry.second, now); });
    if (m_addresses.size() >= m_maxAddresses) {
        auto oldest = m_addresses.end();
        for (auto it = m_addresses.begin(); it != m_addresses.end(); ++it) {
            if (Locked(it->second, m_wrongPerMinute, now)) continue;
            if (oldest == m_addresses.end() || now - it->second.start > now - oldest->second.start)
                oldest = it;
        }
        if (oldest == m_addresses.end()) return nullptr;
        m_addresses.erase(oldest);
    }
    // The new entry has no wrong answers and so does not count as running: the next cleaning drops
    // it unless one is counted first.
    return &m_addresses.emplace(address, Minute{}).first->second;
}

bool SharePasswordGuard::Check(std::uint32_t address, const std::string& given, const std::string& stored,
                               DWORD now)
{
    if (Locked(m_all, m_wrongPerMinuteInAll, now)) return false;
    Minute* own = CountOf(address, now);
    if (own == nullptr || Locked(*own, m_wrongPerMinute, now)) return false;
    if (given == stored) return true;
    CountWrong(*own, now);
    CountWrong(m_all, now);
    // True only for the wrong answer that reaches the cap, since later calls return at the first
    // test while the minute runs.
    if (Locked(m_all, m_wrongPerMinuteInAll, now)) m_capReached = true;
    return false;
}

bool SharePasswordGuard::TakeCapReached()
{
    const bool reached = m_capReached;
    m_capReached = false;
    return reached;
}
