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
        return now - m_failedAt >= kRetryAfter;
    }
    void Failed(Clock::time_point now)
    {
        m_failed = true;
        m_failedAt = now;
    }
    void Opened() { m_failed = false; }
    // Any thread: the next sound tries the device at once.
    void AllowRetry() { m_retryAllowed = true; }

private:
    bool m_failed = false;
    Clock::time_point m_failedAt;
    std::atomic<bool> m_retryAllowed{false};
};
