/*
 * Keeps the same record pointers in several sorted arrays that share one count. Find is the binary
 * search beneath them: lookups use its match, Add its insertion points and Remove its exact
 * positions. Indexes must be enabled before the first Add. The fields an index sorts by must not
 * change while a record is listed, or the search can miss it; take the record out, change it and
 * add it again.
 */
#include "net/buddy_list.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

bool ValidKind(int kind)
{
    return kind >= 0 && kind < kBuddyIndexKinds;
}

// _stricmp over a fixed field: ASCII letters folded, bytes compared unsigned, never past the field.
template <std::size_t N>
int CompareNoCase(const char (&a)[N], const char (&b)[N])
{
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : int(c); };
    for (std::size_t i = 0; i < N; ++i) {
        const int x = fold(static_cast<unsigned char>(a[i]));
        const int y = fold(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
        // Both bytes are equal here, so a 0 ends both texts, and whatever follows the terminator
        // in the field is ignored.
        if (x == 0) break;
    }
    return 0;
}

int CompareAddressAndPort(const HostId* a, const HostId* b)
{
    if (a->address != b->address) return a->address < b->address ? -1 : 1;
    // Values are compared rather than subtracted, so a large difference cannot overflow and flip
    // the sign.
    const auto portA = static_cast<LONG>(a->port);
    const auto portB = static_cast<LONG>(b->port);
    if (portA != portB) return portA < portB ? -1 : 1;
    return 0;
}

}  // namespace

int CompareBuddies(const HostId* a, const HostId* b, int kind)
{
    switch (kind) {
        case kNameIndex:
        case kSecondNameIndex:
            if (int r = CompareNoCase(a->userName, b->userName)) return r;
            if (int r = CompareNoCase(a->hostName, b->hostName)) return r;
            return CompareAddressAndPort(a, b);
        case kAddressIndex:
            return CompareAddressAndPort(a, b);
        default:
            return -1;
    }
}

void CBuddyList::EnableIndex(int kind, BOOL enable)
{
    // An index must hold every record of the list, so the choice is fixed once records are in.
    if (ValidKind(kind) && count_ == 0) enabled_[kind] = enable ? TRUE : FALSE;
}

BOOL CBuddyList::IsIndexEnabled(int kind) const
{
    return ValidKind(kind) && enabled_[kind];
}

BOOL CBuddyList::AnyIndexEnabled() const
{
    return enabled_[kNameIndex] || enabled_[kAddressIndex] || enabled_[kSecondNameIndex];
}

BuddyRecord* CBuddyList::Find(int kind, const HostId* key, int* position) const
{
    if (position != nullptr) *position = 0;
    // An index that is off has an empty array although count_ may be above 0, so it must not be
    // searched.
    if (!IsIndexEnabled(kind)) return nullptr;
    const std::vector<BuddyRecord*>& index = indexes_[kind];
    int low = 0;
    int high = count_ - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = CompareBuddies(index[middle], key, kind);
        if (order == 0) {
            if (position != nullptr) *position = middle;
            return index[middle];
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    // On a miss, low is the insertion point. With three records and a key between the second and
    // third, middle 1 moves low to 2, middle 2 moves high to 1, and position becomes 2.
    if (position != nullptr) *position = low;
    return nullptr;
}

BuddyRecord* CBuddyList::FindByAddress(const HostId* key) const
{
    return Find(kAddressIndex, key);
}

BOOL CBuddyList::Add(BuddyRecord* record)
{
    if (!AnyIndexEnabled()) return FALSE;
    int positions[kBuddyIndexKinds] = {};
    for (int kind = 0; kind < kBuddyIndexKinds; ++kind) {
        // All enabled indexes are searched before any is changed, so a duplicate in one of them
        // leaves the others untouched. The positions stay valid because each array gets just one
        // insert.
        if (enabled_[kind] && Find(kind, record, &positions[kind]) != nullptr) return FALSE;
    }
    // Every allocation happens before the first insert, so a failure leaves the list as it was.
    try {
        for (int kind = 0; kind < kBuddyIndexKinds; ++kind) {
            std::vector<BuddyRecord*>& index = indexes_[kind];
            // Room is made only at multiples of the step: at count 0 for 100 entries, at count 100
            // for 200. The inserts in between need no allocation.
            if (enabled_[kind] && count_ % kGrowthStep == 0 &&
                index.capacity() < std::size_t(count_) + kGrowthStep)
                index.reserve(std::size_t(count_) + kGrowthStep);
        }
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    for (int kind = 0; kind < kBuddyIndexKinds; ++kind) {
        if (enabled_[kind]) indexes_[kind].insert(indexes_[kind].begin() + positions[kind], record);
    }
    ++count_;
    RetainBuddy(record);
    return TRUE;
}

BOOL CBuddyList::Remove(BuddyRecord* record)
{
    if (!AnyIndexEnabled()) return FALSE;
    int positions[kBuddyIndexKinds] = {};
    for (int kind = 0; kind < kBuddyIndexKinds; ++kind) {
        // The pointer itself is compared, so a different record with equal keys is refused. As in
        // Add, nothing changes until every index has agreed.
        if (enabled_[kind] && Find(kind, record, &positions[kind]) != record) return FALSE;
    }
    for (int kind = 0; kind < kBuddyIndexKinds; ++kind) {
        if (enabled_[kind]) indexes_[kind].erase(indexes_[kind].begin() + positions[kind]);
    }
    --count_;
    // This gives back the reference that Add took through RetainBuddy.
    --record->referenceCount;
    return TRUE;
}

BuddyRecord* CBuddyList::GetAt(int position, int kind) const
{
    // The enabled check also guards the array access, since a disabled index holds no entries
    // whatever count_ says.
    if (!IsIndexEnabled(kind) || position < 0 || position >= count_) return nullptr;
    return indexes_[kind][position];
}

BuddyRecord* CBuddyList::FindFirstAt(DWORD address) const
{
    // Without the address index, the name index is walked in order, so the first hit is already
    // the answer.
    if (!IsIndexEnabled(kAddressIndex)) {
        for (int position = 0; BuddyRecord* buddy = GetAt(position); ++position)
            if (buddy->address == address) return buddy;
        return nullptr;
    }
    BuddyRecord* first = nullptr;
    // These hosts come sorted by port, so the one that is first by name is picked by comparison.
    // This works even when the name index is off.
    for (BuddyRecord* buddy : HostsAt(address))
        if (first == nullptr || CompareBuddies(buddy, first, kNameIndex) < 0) first = buddy;
    return first;
}

std::vector<BuddyRecord*> CBuddyList::HostsAt(DWORD address) const
{
    std::vector<BuddyRecord*> hosts;
    if (!IsIndexEnabled(kAddressIndex)) return hosts;
    // Ports order as signed values, so the lowest one sorts before every port of the address.
    HostId lowest;
    lowest.address = address;
    lowest.port = static_cast<DWORD>(LONG_MIN);
    int position = 0;
    Find(kAddressIndex, &lowest, &position);
    // The address is the leading key, so its records lie side by side and the walk can stop at the
    // first other address.
    for (; position < count_ && indexes_[kAddressIndex][position]->address == address; ++position)
        hosts.push_back(indexes_[kAddressIndex][position]);
    return hosts;
}

int CBuddyList::GetCapacity(int kind) const
{
    return ValidKind(kind) ? static_cast<int>(indexes_[kind].capacity()) : 0;
}
