#include "net/notify_sounds.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/msg_engine.h"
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
    for (Channel* channel : {&m_message, &m_group, &m_shake})
        if (channel->thread.joinable()) channel->thread.join();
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
    Channel& channel = ChannelOf(which);
    if (channel.busy.exchange(1) != 0) return FALSE;
    // The thread before has ended: its flag was clear.
    if (channel.thread.joinable()) channel.thread.join();
    channel.path = path;
    channel.thread = std::thread(SoundThread, &channel);
    return TRUE;
}

// The built-in sound plays to its end on this thread; a sound file plays in the background and the
// thread ends at once, so the next request may replace it. When neither plays, the beep sounds.
UINT NotifySounds::SoundThread(Channel* channel)
{
    SoundOutput& output = CurrentSoundOutput();
    const std::string path(TrimRightWhiteSpace(channel->path));
    const std::string& wave = *channel->wave;
    if (path.empty() && !wave.empty()) {
        output.PlayWave(wave);
    } else if (!(!path.empty() && output.PlayWaveFile(path)) && !(!wave.empty() && output.PlayWave(wave))) {
        output.Beep();
    }
    channel->busy = 0;
    return 0;
}

BOOL CMsgEngine::StartNotifySound(int which)
{
    if (m_pSettings == nullptr) return FALSE;
    if (which == static_cast<int>(NotifySound::kMessage))
        return m_notifySounds.Start(NotifySound::kMessage, m_strSoundFile);
    return m_notifySounds.Start(NotifySound::kGroup, m_pSettings->QUNSOUNDFILE_STR);
}
