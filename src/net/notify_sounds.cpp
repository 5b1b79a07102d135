/*
 * Plays three kinds of notification sound on one worker thread, so callers never wait for
 * playback. Start claims a channel through its busy flag, stores the path under the mutex and
 * wakes Run, which plays the sound unlocked and then releases the channel. A request for a channel
 * that is still busy is dropped, not queued.
 */
#include "net/notify_sounds.h"

#include "common/string_helpers.h"
#include "platform/sound_output.h"

#include <utility>

NotifySounds::NotifySounds()
    : m_messageWave(BuiltInSound("message")), m_groupWave(BuiltInSound("group")), m_shakeWave(BuiltInSound("shake"))
{
    m_message.wave = &m_messageWave;
    m_group.wave = &m_groupWave;
    m_shake.wave = &m_shakeWave;
}

NotifySounds::~NotifySounds()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that Run cannot miss it between its check and its wait. Run looks
        // at it only when nothing is queued, so sounds already accepted are still played before
        // the join returns.
        m_ending = true;
    }
    m_queued.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

const NotifySounds::Channel& NotifySounds::ChannelOf(NotifySound which) const
{
    switch (which) {
        case NotifySound::kMessage: return m_message;
        case NotifySound::kShake: return m_shake;
        default: return m_group;
    }
}

NotifySounds::Channel& NotifySounds::ChannelOf(NotifySound which)
{
    return const_cast<Channel&>(std::as_const(*this).ChannelOf(which));
}

BOOL NotifySounds::IsBusy(NotifySound which) const
{
    return ChannelOf(which).busy.load();
}

BOOL NotifySounds::Start(NotifySound which, const std::string& path)
{
    // Without a device each message would wake the player only to fail at once.
    if (CurrentSoundOutput().IsResting()) return FALSE;
    Channel& channel = ChannelOf(which);
    if (channel.busy.exchange(1) != 0) return FALSE;
    {
        std::lock_guard lock(m_mutex);
        channel.path = path;
        channel.queued = true;
        // The thread is created by the first accepted request, so a program that plays nothing
        // never has one.
        if (!m_thread.joinable()) m_thread = std::thread(&NotifySounds::Run, this);
    }
    m_queued.notify_all();
    return TRUE;
}

void NotifySounds::Run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        Channel* next = nullptr;
        // When several channels wait, message goes before group and group before shake, whatever
        // order they were requested in.
        for (Channel* channel : {&m_message, &m_group, &m_shake})
            if (channel->queued && next == nullptr) next = channel;
        if (next == nullptr) {
            if (m_ending) return;
            m_queued.wait(lock);
            continue;
        }
        next->queued = false;
        // Copied while the lock is held, since Play runs without it.
        const std::string path = next->path;
        lock.unlock();
        Play(path, *next->wave);
        // Released only after Play returns; until then Start refuses this channel.
        next->busy = 0;
        lock.lock();
    }
}

// The built-in sound plays to its end on this thread; a sound file plays in the background, so the
// next request may replace it. When neither plays, the beep sounds.
void NotifySounds::Play(const std::string& rawPath, const std::string& wave)
{
    SoundOutput& output = CurrentSoundOutput();
    const std::string path(TrimRightWhiteSpace(rawPath));
    if (path.empty() && !wave.empty()) {
        output.PlayWave(wave);
    } else if (!(!path.empty() && output.PlayWaveFile(path)) && !(!wave.empty() && output.PlayWave(wave))) {
        output.Beep();
    }
}
