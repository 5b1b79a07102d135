#pragma once
// The notification sounds (a chat message, a group-room message and a received shake), each played on
// a short-lived thread of its own so that the user-interface thread never waits for a sound. A sound
// that still plays is not started again; its busy flag is set before its thread starts, so two quick
// requests play it once.
#include "platform/win_types.h"

#include <atomic>
#include <string>
#include <thread>

enum class NotifySound : int { kGroup = 0, kMessage = 1, kShake = 2 };

class NotifySounds {
public:
    NotifySounds();
    // Waits for the threads still playing.
    ~NotifySounds();
    NotifySounds(const NotifySounds&) = delete;
    NotifySounds& operator=(const NotifySounds&) = delete;

    // Starts the sound's thread with the file to play (blank: the built-in sound); FALSE when that
    // sound still plays.
    BOOL Start(NotifySound which, const std::string& path);
    BOOL IsBusy(NotifySound which) const;

    // The built-in sounds; empty when the program has none of that kind.
    std::string m_messageWave;
    std::string m_groupWave;
    std::string m_shakeWave;

private:
    struct Channel {
        std::atomic<int> busy{0};
        std::thread thread;
        std::string path;
        const std::string* wave = nullptr;
    };
    static UINT SoundThread(Channel* channel);
    Channel& ChannelOf(NotifySound which);
    const Channel& ChannelOf(NotifySound which) const;

    Channel m_message;
    Channel m_group;
    Channel m_shake;
};
