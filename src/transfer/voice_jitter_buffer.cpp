/*
 * Orders datagrams around m_last, the number most recently played or given up. Push plays the
 * number right after it, drops older ones and parks later ones in m_slots; GiveUpNext and
 * GiveUpGap move m_last past a gap when the player runs short. Once a gap is filled or given up,
 * PlayFollowing drains the slots that now connect.
 */
#include "transfer/voice_jitter_buffer.h"

#include <algorithm>
#include <cstdint>

namespace {

// How far b lies after a (negative: before), in sequence arithmetic that survives the wrap at 2^32.
std::int32_t Distance(DWORD a, DWORD b)
{
    // From 0xFFFFFFFF to 1 gives 2, so the order holds across the wrap.
    return static_cast<std::int32_t>(b - a);
}

}  // namespace

void CVoiceJitterBuffer::Reset()
{
    m_waiting = 0;
    m_last = 0;
    m_started = false;
    m_concealed = 0;
}

void CVoiceJitterBuffer::Play(const VoiceDatagram& datagram)
{
    m_last = datagram.sequence;
    m_started = true;
    m_concealed = 0;
    m_play(datagram);
}

bool CVoiceJitterBuffer::GiveUpNext(const std::function<void()>& conceal)
{
    if (!m_started || m_concealed >= kMaxConcealed) return false;
    // With 7 played and 9 waiting, 8 is given up and made up, then 9 plays and clears m_concealed.
    // An 8 that arrives later is dropped by Push.
    ++m_last;
    ++m_concealed;
    conceal();
    PlayFollowing();
    return true;
}

void CVoiceJitterBuffer::GiveUpGap()
{
    if (m_waiting == 0) return;
    const VoiceDatagram next = m_slots[0];
    RemoveFirst();
    Play(next);
    PlayFollowing();
}

void CVoiceJitterBuffer::RemoveFirst()
{
    std::move(m_slots.begin() + 1, m_slots.begin() + m_waiting, m_slots.begin());
    --m_waiting;
}

void CVoiceJitterBuffer::PlayFollowing()
{
    while (m_waiting > 0 && Distance(m_last, m_slots[0].sequence) == 1) {
        const VoiceDatagram next = m_slots[0];
        RemoveFirst();
        Play(next);
    }
}

void CVoiceJitterBuffer::Insert(const VoiceDatagram& datagram)
{
    // Needs a free slot, which Push ensures by draining below kMaxWaiting before it returns.
    // Inserting 10 into 9, 12 finds index 1 and moves 12 up.
    int at = 0;
    while (at < m_waiting && Distance(m_slots[static_cast<std::size_t>(at)].sequence, datagram.sequence) > 0) ++at;
    if (at < m_waiting && m_slots[static_cast<std::size_t>(at)].sequence == datagram.sequence) return;  // a repeat
    std::move_backward(m_slots.begin() + at, m_slots.begin() + m_waiting, m_slots.begin() + m_waiting + 1);
    m_slots[static_cast<std::size_t>(at)] = datagram;
    ++m_waiting;
}

void CVoiceJitterBuffer::Push(const VoiceDatagram& datagram)
{
    if (!m_started) {
        Play(datagram);
        return;
    }
    const std::int32_t ahead = Distance(m_last, datagram.sequence);
    if (ahead <= 0) return;  // played already, or given up as lost
    if (ahead == 1) {
        Play(datagram);
        PlayFollowing();
        return;
    }
    // With 7 played and 9 and 11 waiting, 12 fills the last slot: 9 plays, while 11 and 12 go on
    // waiting for 10.
    Insert(datagram);
    // Too many wait behind the gap: it is lost, and what waits plays.
    while (m_waiting >= kMaxWaiting) {
        const VoiceDatagram next = m_slots[0];
        RemoveFirst();
        Play(next);
        PlayFollowing();
    }
}
