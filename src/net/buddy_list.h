#pragma once
// The host list: every known user once, reachable through up to three sorted indexes.
// The list counts itself as one holder of each record it keeps, but never frees a record.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <vector>

// Index kinds and their orders.
enum BuddyIndexKind : int {
    kNameIndex = 0,        // user name, host name (ASCII case ignored), then address, then port
    kAddressIndex = 1,     // address, then port
    kSecondNameIndex = 2,  // as the name index
};
inline constexpr int kBuddyIndexKinds = 3;

// Orders two host identities as the index of that kind does: negative, 0 or positive; -1 for an
// unknown kind. Addresses compare as unsigned values as stored, ports as signed values.
int CompareBuddies(const HostId* a, const HostId* b, int kind);

class CBuddyList {
public:
    // The index arrays grow by this many entries at a time.
    static constexpr int kGrowthStep = 100;

    CBuddyList() = default;
    CBuddyList(const CBuddyList&) = delete;
    CBuddyList& operator=(const CBuddyList&) = delete;

    // Turns an index on or off while the list is empty; later calls are ignored.
    void EnableIndex(int kind, BOOL enable = TRUE);
    BOOL IsIndexEnabled(int kind) const;

    // Binary search of that index. Returns the equal record or null; position (may be null) gets the
    // match's index or the place where the key would be inserted. Null for a disabled index.
    BuddyRecord* Find(int kind, const HostId* key, int* position = nullptr) const;
    // The record at the key's address and port, when the address index is on.
    BuddyRecord* FindByAddress(const HostId* key) const;

    // FALSE when no index is enabled, an enabled index already holds an equal record or memory runs
    // out; otherwise inserts
    // into every enabled index and takes a reference.
    BOOL Add(BuddyRecord* record);
    // FALSE when an enabled index lacks this very record; otherwise takes it out of every index and
    // drops the list's reference without freeing the record.
    BOOL Remove(BuddyRecord* record);

    int GetCount() const { return count_; }
    // The record at a position of an index (the name index by default); null outside 0..count-1.
    BuddyRecord* GetAt(int position, int kind = kNameIndex) const;
    // The first record of the name index at that address (network order), whatever its port; null
    // when none is.
    BuddyRecord* FindFirstAt(DWORD address) const;
    // Entries allocated for an index.
    int GetCapacity(int kind) const;
    // The records at that address (network order) by port, when the address index is on.
    std::vector<BuddyRecord*> HostsAt(DWORD address) const;

private:
    BOOL AnyIndexEnabled() const;

    BOOL enabled_[kBuddyIndexKinds] = {};
    int count_ = 0;
    std::vector<BuddyRecord*> indexes_[kBuddyIndexKinds];
};
