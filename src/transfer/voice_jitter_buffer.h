#pragma once
// Puts the voice datagrams of one call back in order before they are played. A datagram that comes
// in order plays at once; one that comes early waits in a sorted slot for the gap before it to fill.
// The wait is short: once kMaxWaiting datagrams wait behind a gap, the gap is given up and they play,
// so a lost or late datagram delays the sound by at most that many blocks and never stops it; when
// the player is about to run dry first, the gap is given up at once and made-up sound fills it; once
// it has run dry, what waits behind the gap plays at once, as silence is heard already. A
// datagram not above the last one played is stale and dropped; at most kMaxWaiting are held whatever
// arrives, so a flood cannot grow memory.
#include "transfer/voice_datagram.h"

#include <array>
#include <functional>

class CVoiceJitterBuffer {
public:
    static constexpr int kMaxWaiting = 3;
    static constexpr int kMaxConcealed = 2;

    using PlayBlock = std::function<void(const VoiceDatagram&)>;
    explicit CVoiceJitterBuffer(PlayBlock play) : m_play(std::move(play)) {}

    // A new call: its first datagram plays whatever its number, and the others follow from it.
    void Reset();
    void Push(const VoiceDatagram& datagram);
    // The player runs dry before the next number came: it is given up and conceal makes up its sound,
    // then what waits behind it plays. Only kMaxConcealed in a row: a peer that went quiet is not
    // talked over, and numbers still to come are not given up. False when nothing was made up.
    bool GiveUpNext(const std::function<void()>& conceal);
    // The player has run dry: the gap before the first datagram waiting is given up and it plays,
    // with those that follow it. Nothing happens while none waits, so numbers still to come stand.
    void GiveUpGap();

    DWORD LastPlayed() const { return m_last; }
    int Waiting() const { return m_waiting; }

private:
    void Play(const VoiceDatagram& datagram);
    // Plays the waiting datagrams that follow the last one played without a gap.
    void PlayFollowing();
    void Insert(const VoiceDatagram& datagram);
    void RemoveFirst();

    PlayBlock m_play;
    std::array<VoiceDatagram, kMaxWaiting> m_slots{};  // the first m_waiting, ascending
    int m_waiting = 0;
    DWORD m_last = 0;
    bool m_started = false;
    int m_concealed = 0;  // in a row, since a datagram played
};
