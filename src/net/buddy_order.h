#pragma once
// The order of buddies in the list, within a tree group and in the multi-person window's recipient
// list: a sort key with a direction, then the tie-break shaped by the SORT_STR flags. Records with
// option bit 0x200 always go last.
//
// This is not a strict weak order (the address key never answers "equal", and the tie-break is
// reversed by the direction as well): use it only with the views' binary insertion, never hand it to
// a standard sort.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <string>

// Sort keys, as the list's column headers and a group's sortSetting (key mod 8, +8 descending) name them.
enum BuddySortKey : int {
    kSortByName = 0,
    kSortByAway = 1,
    kSortByPeerGroup = 2,
    kSortByHost = 3,
    kSortByLocalGroup = 4,
    kSortByAddress = 5,
    kSortByLogin = 6,
    kSortByPriority = 7,
};

// What the tie-break reads from the settings: SORT_STR and the group this user announces.
struct BuddyOrderRules {
    DWORD sortFlags = 0;
    std::string ownGroup;
};

// Negative when a goes before b, positive after, 0 equal.
int CompareBuddyRecords(const BuddyRecord* a, const BuddyRecord* b, int key, BOOL descending,
                        const BuddyOrderRules& rules);
// Whether two records name one peer: mode 1 compares the user and then the host name (case ignored),
// mode 2 goes on with the address and the port, mode 3 compares only the address and the port. Any
// other mode gives -1.
int CompareBuddyRecords(const HostId* a, const HostId* b, int mode);
// The two stages of the tie-break.
int CompareGroupNames(const BuddyRecord* a, const BuddyRecord* b, const BuddyOrderRules& rules);
int CompareSubKeys(const BuddyRecord* a, const BuddyRecord* b, const BuddyOrderRules& rules);

// The views' binary insertion over `count` rows in order: where a new record goes, given its
// comparison with row i (compareWithRow(i), negative when it goes before the row). An equal row takes
// the new record at once before it, or with afterEquals behind it (and its equals).
template <typename CompareWithRow>
int BinaryInsertionIndex(int count, CompareWithRow compareWithRow, bool afterEquals)
{
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int order = compareWithRow(mid);
        if (order == 0 && !afterEquals) return mid;
        if (order >= 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return low;
}

// The sort key whose list column header reads so (blanks around it ignored); -1 for any other text.
int SortKeyOfColumnCaption(const std::string& caption);
