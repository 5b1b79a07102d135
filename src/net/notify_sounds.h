#pragma once
// The notification sounds (a chat message, a group-room message and a received shake), played on one
// thread that lives as long as this object, so that the user-interface thread never waits for a
// sound and a burst of messages starts no thread at all. A sound asked for while it is still waiting
// or playing is not queued again: a burst collapses into one sound. Its busy flag is set at once, so
// two quick requests play it once.
#include "platform/win_types.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

enum class NotifySound : int { kGroup = 0, kMessage = 1, kShake = 2 };

class NotifySounds {
public:
    NotifySounds();
    // Plays what was asked for, then ends the thread.
    ~NotifySounds();
    NotifySounds(const NotifySounds&) = delete;
    NotifySounds& operator=(const NotifySounds&) = delete;

    // Queues the sound with the file to play (blank: the built-in sound); FALSE when that sound
    // still waits or plays, or while the sound device rests after a failure.
    BOOL Start(NotifySound which, const std::string& path);
    BOOL IsBusy(NotifySound which) const;

    // The built-in sounds; empty when the program has none of that kind.
    std::string m_messageWave;
    std::string m_groupWave;
    std::string m_shakeWave;

private:
    struct Channel {
        std::atomic<int> busy{0};
        bool queued = false;  // under m_mutex
        std::string path;     // under m_mutex
        const std::string* wave = nullptr;
    };
    static void Play(const std::string& path, const std::string& wave);
    void Run();
    Channel& ChannelOf(NotifySound which);
    const Channel& ChannelOf(NotifySound which) const;

    Channel m_message;
    Channel m_group;
    Channel m_shake;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    bool m_ending = false;  // under m_mutex
    std::thread m_thread;   // started with the first sound
};
