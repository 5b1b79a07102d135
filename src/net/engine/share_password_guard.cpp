/*
 * Decides whether a share password from an address is checked at all and, if so, whether it is
 * right. Check takes the address's tries from the favoured or the strangers' table, refuses while
 * their delay runs, and otherwise compares and updates the count. Strangers' wrong answers also
 * feed one shared count a minute, whose cap stops their checks and is reported once through
 * TakeCapReached. The caller passes the tick count, and ages are taken as differences.
 */
#include "net/engine/share_password_guard.h"

#include <algorithm>

namespace {

constexpr DWORD kMinuteMs = 60000;

}  // namespace

SharePasswordGuard::SharePasswordGuard(std::size_t maxAddresses, std::size_t maxFavoured)
    : m_strangers(maxAddresses, false), m_favoured(maxFavoured, true), m_maxFavoured(maxFavoured)
{
}

DWORD SharePasswordGuard::DelayAfter(int wrong, bool marked)
{
    if (wrong < kFreeWrong) return 0;
    // The third wrong answer gives 2 s, the fourth 4 s, the fifth 8 s, up to 15 minutes; a marked
    // address stays at 2 s. With at most 20 doublings the largest value is 2,097,152,000, which
    // still fits a DWORD.
    const int doublings = std::min(wrong - kFreeWrong, 20);
    return std::min<DWORD>(kFirstDelayMs << doublings, marked ? kLongestMarkedPauseMs : kLongestDelayMs);
}

bool SharePasswordGuard::Waits(const Tries& tries, DWORD now, bool marked)
{
    // Tick counts wrap around: the difference tells the age.
    return now - tries.lastWrong < DelayAfter(tries.wrong, marked);
}

bool SharePasswordGuard::Forgotten(const Tries& tries, DWORD now)
{
    return tries.wrong == 0 || now - tries.lastWrong >= kForgetMs;
}

SharePasswordGuard::Tries* SharePasswordGuard::TriesTable::Of(std::uint32_t address, DWORD now)
{
    const auto found = m_tries.find(address);
    if (found != m_tries.end()) {
        if (Forgotten(found->second, now)) found->second = Tries{};
        return &found->second;
    }
    // Forgotten counts go first; then the address whose last wrong answer is oldest among those that
    // do not wait.
    if (m_tries.size() >= m_maxAddresses)
        std::erase_if(m_tries, [now](const auto& entry) { return Forgotten(entry.second, now); });
    if (m_tries.size() >= m_maxAddresses) {
        auto oldest = m_tries.end();
        for (auto it = m_tries.begin(); it != m_tries.end(); ++it) {
            // A table that keeps its counts skips every entry here, so when full it yields null,
            // and Check then falls back to the strangers' rules.
            if (m_keepsCounts || Waits(it->second, now)) continue;
            if (oldest == m_tries.end() || now - it->second.lastWrong > now - oldest->second.lastWrong)
                oldest = it;
        }
        if (oldest == m_tries.end()) return nullptr;
        m_tries.erase(oldest);
    }
    return &m_tries.emplace(address, Tries{}).first->second;
}

bool SharePasswordGuard::Succeeded(std::uint32_t address) const
{
    return std::find(m_succeeded.begin(), m_succeeded.end(), address) != m_succeeded.end();
}

void SharePasswordGuard::RememberSuccess(std::uint32_t address)
{
    // Removing first moves a repeated address to the front instead of listing it twice, so the one
    // dropped at the end has the oldest success.
    m_succeeded.remove(address);
    m_succeeded.push_front(address);
    if (m_succeeded.size() > m_maxFavoured) m_succeeded.pop_back();
}

bool SharePasswordGuard::StrangersCapped(DWORD now) const
{
    return m_strangersWrong >= kStrangersWrongPerMinute && now - m_minuteStart < kMinuteMs;
}

SharePasswordGuard::Verdict SharePasswordGuard::Check(std::uint32_t address, const std::string& given,
                                                      const std::string& stored, bool buddy, DWORD now)
{
    if (buddy && given == stored) {
        // Wrong passwords forged from a marked address must not lock its user out.
        m_favoured.Forget(address);
        m_strangers.Forget(address);
        RememberSuccess(address);
        return Verdict::kRight;
    }
    bool favoured = buddy || Succeeded(address);
    Tries* tries = favoured ? m_favoured.Of(address, now) : nullptr;
    if (tries == nullptr) {
        favoured = false;  // no favoured place free: checked as strangers are
        if (StrangersCapped(now)) return Verdict::kNotChecked;
        tries = m_strangers.Of(address, now);
    }
    TriesTable& table = favoured ? m_favoured : m_strangers;
    // The short pause needs a favoured place: a marked address that fell back to the strangers'
    // table waits the full delay.
    if (tries == nullptr || Waits(*tries, now, buddy && favoured)) return Verdict::kNotChecked;
    if (given == stored) {
        table.Forget(address);
        m_strangers.Forget(address);
        RememberSuccess(address);
        return Verdict::kRight;
    }
    ++tries->wrong;
    tries->lastWrong = now;
    if (!favoured) {
        if (now - m_minuteStart >= kMinuteMs) {
            m_minuteStart = now;
            m_strangersWrong = 0;
        }
        // Testing for equality raises the flag on the 60th wrong answer of the minute only.
        if (++m_strangersWrong == kStrangersWrongPerMinute) m_capReached = true;
    }
    return Verdict::kWrong;
}

bool SharePasswordGuard::TakeCapReached()
{
    const bool reached = m_capReached;
    m_capReached = false;
    return reached;
}
