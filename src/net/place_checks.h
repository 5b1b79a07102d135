#pragma once
// Before the program offers to move a mark, or counts a marked buddy as gone after an exit heard from
// its place, it asks that place (an entry to its address and port) and waits a few seconds: a buddy
// that answers is still there. One check per mark at a time, a bounded count in all and a bounded rate
// of new ones, so that a crowd of copiers cannot make the program ask without end.
#include "net/buddy_identity.h"
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class PlaceChecks {
public:
    static constexpr std::size_t kMaxPending = 16;
    static constexpr int kStartsPerSecond = 4;
    // The entry goes out at the start and again after kRepeatMs; silence until kWaitMs ends the check.
    static constexpr DWORD kRepeatMs = 1000;
    static constexpr DWORD kWaitMs = 3000;

    enum class Standing : std::uint8_t {
        kSilent,   // asked, and nothing answered since: an offer may go
        kStarted,  // a check began: the caller sends the entry to the place now
        kWaiting,  // a check is under way, or none may start now: nothing is offered yet
    };
    // What is known of the place where identity's mark holds; starts a check when nothing is.
    Standing Ask(const std::string& identity, const MemoPlace& place, DWORD now);
    // An exit came from the place of identity's mark: when its check ends silent, the holder is gone.
    // False when no check of it is under way.
    bool NoteExit(const std::string& identity);
    // A datagram came from host, naming identity in its header (empty for a plain header, which
    // may be anyone's): a check of that place is answered, and a silent place speaks again.
    void Heard(const HostId& host, const std::string& identity);
    struct Due {
        std::vector<std::string> silent;  // checks that ended without an answer
        // Of those, the ones an exit was heard for, with their places: the holder listed there leaves.
        std::vector<std::pair<std::string, MemoPlace>> gone;
        std::vector<MemoPlace> repeat;    // places the entry goes to once more
    };
    Due Tick(DWORD now);
    bool Pending() const { return !m_pending.empty(); }
    bool IsSilent(const std::string& identity) const { return m_silent.count(identity) != 0; }
    bool IsChecking(const std::string& identity) const { return m_pending.count(identity) != 0; }
    // The user moved the mark: what was known of its former place no longer says anything.
    void Forget(const std::string& identity);

private:
    struct Check {
        MemoPlace place;
        DWORD started = 0;
        bool repeated = false;
        bool exitHeard = false;
    };
    std::map<std::string, Check> m_pending;
    // Marks whose place stayed silent, with it; bounded by the user's memo entries.
    std::map<std::string, MemoPlace> m_silent;
    std::vector<DWORD> m_recentStarts;
};
