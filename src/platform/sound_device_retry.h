#pragma once
// When a sound device that failed may be opened again: not before a minute has passed since the
// failure, unless the settings changed meanwhile. One that never failed may always be opened.
#include <atomic>
#include <chrono>

class SoundDeviceRetry {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kRetryAfter{60};

    // True when an open may be tried at now; it uses up a retry the settings allowed.
    bool MayTry(Clock::time_point now)
    {
        if (!m_failed) return true;
        if (m_retryAllowed.exchange(false)) return true;
        return now - FailedAt() >= kRetryAfter;
    }
    // Any thread, using up nothing: true while a failed device waits for its next try, so that a sound
    // asked for now would be silent anyway.
    bool Resting(Clock::time_point now) const
    {
        return m_failed && !m_retryAllowed && now - FailedAt() < kRetryAfter;
    }
    void Failed(Clock::time_point now)
    {
        m_failedAt = now.time_since_epoch().count();
        m_failed = true;
    }
    void Opened() { m_failed = false; }
    // Any thread: the next sound tries the device at once.
    void AllowRetry() { m_retryAllowed = true; }

private:
    Clock::time_point FailedAt() const { return Clock::time_point(Clock::duration(m_failedAt.load())); }

    std::atomic<bool> m_failed{false};
    std::atomic<Clock::rep> m_failedAt{0};
    std::atomic<bool> m_retryAllowed{false};
};
