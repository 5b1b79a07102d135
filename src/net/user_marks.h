#pragma once
// The marks the user gives a host without a memo entry (MemoStandingOf, net/buddy_identity.h): writing
// to it, and sharing a room with it. The shell keeps them and says what the user did; the engine asks
// them through its markedByUser link (net/source_ledger.h) as it classifies a source.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

class CBuddyList;

class UserMarks {
public:
    // Whether a room the user is in has the member key as a member, trusted at that address.
    using RoomMemberTest = std::function<bool(const std::string& memberKey, DWORD address)>;

    // The user wrote to the host: it ranks as marked at that address and port for the rest of the run.
    // A memo name or group stays where the user gave it, so answering a claimant never moves it.
    void WroteTo(const HostId& host) { m_wroteTo.insert(HostKey(host)); }
    // Marked: the user wrote to the source, or the host listed at its address and port (in hosts, which
    // may be null) announces an identity that roomMember finds in a room at that address.
    bool Hold(const HostId& source, const CBuddyList* hosts, const RoomMemberTest& roomMember) const;

private:
    std::unordered_set<std::uint64_t> m_wroteTo;
};
