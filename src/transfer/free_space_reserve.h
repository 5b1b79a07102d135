#pragma once
// The room a receive leaves free on the disk it writes to, so that a peer cannot fill the user's disk
// with bytes, nor use up its entries with empty files and folders.
#include "net/source_ledger.h"
#include "platform/folder_descriptor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// The bytes a receive never takes: the smaller of 256 MB and 5 % of the file system, so that a small
// file system stays usable too.
std::uint64_t FreeSpaceReserve(std::uint64_t fileSystemBytes);

// The entries (inodes) a receive never takes: the smaller of 65,536 and 5 % of the file system's.
std::uint64_t FreeEntryReserve(std::uint64_t fileSystemEntries);

// What only marked hosts' receives may take above the reserves, so that strangers and listed hosts
// cannot fill the disk a buddy's file needs: the smaller of 1 GB and 25 % of the file system, and of
// 262,144 entries and 25 % of its entries.
std::uint64_t FreeSpaceKeptForMarked(std::uint64_t fileSystemBytes);
std::uint64_t FreeEntriesKeptForMarked(std::uint64_t fileSystemEntries);

// True when more bytes and entries still leave both reserves free, and for a sender of a lower class
// than marked the part kept for marked hosts too. A file system that does not count its entries has no
// entry reserve.
bool LeavesReserve(const FileSystemSpace& space, std::uint64_t moreBytes, std::uint64_t moreEntries = 0,
                   SourceClass sourceClass = SourceClass::kMarked);

// Bytes and entries that a receive may still write.
struct SpaceClaim {
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
};

// What the running receives may still write, per file system, so that receives at the same time leave
// the reserves free together: each is checked against what the others' claims leave, by its sender's
// class (LeavesReserve). A claim holds what its receive has admitted and not yet written; what is
// written shows in the free space instead. One object serves the whole run; every call may come from
// any thread. It charges nothing to a source: that is a SourceLedger's work (net/source_ledger.h).
class FreeSpaceClaims {
public:
    using SpaceReader = std::function<bool(FileSystemSpace& space)>;

    // Adds more to the claim numbered claim (0: a new one, whose number is set) when the file system that
    // read describes still leaves both reserves beside every claim on it; FALSE, with nothing changed,
    // otherwise. A file system whose space cannot be read is not bounded here (its writes tell when it
    // is full).
    bool Take(std::uint64_t& claim, const SpaceReader& read, SpaceClaim more,
              SourceClass sourceClass = SourceClass::kMarked);
    // Whether more would fit beside the claims now, without claiming it.
    bool Fits(const SpaceReader& read, SpaceClaim more, SourceClass sourceClass = SourceClass::kMarked);
    // Part of the claim was written or made: it now shows in the file system's free space.
    void Spend(std::uint64_t claim, SpaceClaim done);
    // The claim's receive ended or moved on: what it did not write goes back, and claim becomes 0.
    void Release(std::uint64_t& claim);

private:
    struct Held {
        std::uint64_t device = 0;
        SpaceClaim left;
    };

    std::mutex m_mutex;
    std::map<std::uint64_t, Held> m_claims;
    std::uint64_t m_lastNumber = 0;
};

// The claims of this run, shared by every receive.
FreeSpaceClaims& SharedFreeSpaceClaims();
