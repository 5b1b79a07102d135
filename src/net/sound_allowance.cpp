/*
 * Spaces out notification sounds by remembering when each sender class last started one.
 */
#include "net/sound_allowance.h"

bool SoundAllowance::Allow(SourceClass sender, DWORD now)
{
    constexpr DWORD kGapMs[kSourceClasses] = {kStrangerGapMs, kListedGapMs, kMarkedGapMs};
    const auto index = static_cast<std::size_t>(sender);
    // A refusal changes nothing; unsigned subtraction survives the tick count's wrap.
    if (m_started[index] && now - m_last[index] < kGapMs[index]) return false;
    m_started[index] = true;
    m_last[index] = now;
    return true;
}
