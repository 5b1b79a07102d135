#pragma once
// One line of the check lists of the new-group dialog and the member dialog: a buddy who may be
// made a member of a group room, with whether the line is chosen. Texts are NUL-terminated GBK.
#include "net/buddy_list.h"
#include "platform/win_types.h"

#include <vector>

struct MemberCandidateRow {
    int icon = 0;       // index into the shared head-image list: head icon + 1
    int reserved = 0;
    char displayName[50] = {};
    char peerGroup[50] = {};   // the group the buddy announces
    char userName[50] = {};
    char hostName[50] = {};
    char localGroup[50] = {};  // where the local user files the buddy
    char memberKey[18] = {};
    DWORD address = 0;  // IPv4, network order
    BOOL selected = FALSE;
};

// What a candidate list takes over from each buddy besides the basics.
struct CandidateFields {
    BOOL localGroup = FALSE;
    BOOL memberKey = FALSE;
};

// The rows of the buddies of the host list, last record first, that may be invited: peers of this
// program's kind that allow invitations (the local user always does); the local user's own row,
// told by its address, is chosen.
std::vector<MemberCandidateRow> CandidateRowsFromHostList(const CBuddyList& hosts, const char* localKey,
                                                          DWORD localAddress, CandidateFields fields);
