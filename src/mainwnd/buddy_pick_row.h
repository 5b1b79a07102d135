#pragma once
// A buddy shown as a row for picking, in the search results and in the select-users dialog. The texts
// are copies of the record's, NUL-terminated GBK.
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <vector>

class CUserListCtrl;

struct BuddyPickRow {
    int icon = 0;                   // head-icon list index: 0 for a plain IPMSG peer, else head icon + 1
    BuddyRecord* record = nullptr;  // not owned
    char name[50] = {};
    char peerGroup[50] = {};
    char loginName[50] = {};
    char host[50] = {};
    char ownGroup[50] = {};  // the local user's group for the buddy
    char identity[18] = {};
    DWORD address = 0;  // IPv4, as stored in the record (network order)
    DWORD port = 0;     // as stored in the record: with the address, where the row's host is found again
    BOOL ticked = FALSE;
};

// The row of a buddy: the texts copied from its record, the image of its head icon (0 for a plain
// IPMSG peer).
BuddyPickRow MakePickRow(BuddyRecord* buddy);

// Replaces the list's rows by one row per pick row: the head icon (1 for an icon beyond the
// application's head icons), the texts of the six user-list fields and the record as item data.
void FillPickRows(CUserListCtrl* list, const std::vector<BuddyPickRow>& rows);

// The rows as FillPickRows shows them, each with its tick, the columns sized to fit: the dialogs in
// which the user ticks buddies.
void ShowTickedPickRows(CUserListCtrl* list, const std::vector<BuddyPickRow>& rows);
// The list's check boxes back into the rows of the same index.
void ReadPickTicks(const CUserListCtrl* list, std::vector<BuddyPickRow>& rows);
