#pragma once
// How often senders of each class may start a notification sound (net/notify_sounds.h): each class has
// its own least gap between its sounds, so a flood of strangers costs a sound (and the sound device) now
// and then, never one per datagram, and never takes a buddy's sound.
#include "net/source_ledger.h"
#include "platform/win_types.h"

class SoundAllowance {
public:
    static constexpr DWORD kStrangerGapMs = 30000;
    static constexpr DWORD kListedGapMs = 3000;
    static constexpr DWORD kMarkedGapMs = 1000;

    // Whether a sound for a sender of that class may start at now (GetTickCount); one that may uses
    // up its class's gap.
    bool Allow(SourceClass sender, DWORD now);

private:
    DWORD m_last[kSourceClasses] = {};
    bool m_started[kSourceClasses] = {};
};
