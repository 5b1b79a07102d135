#pragma once
// The checks of the new-group dialog's OK, window-free: what the user typed, then the ticks of the
// candidate rows.
#include "groups/member_candidate_row.h"

#include <string>
#include <vector>

struct NewGroupEntries {
    std::string name;  // trailing blanks already removed
    std::string ownerPassword, ownerConfirmation;
    std::string adminPassword, adminConfirmation;
};

// The refusal the entries deserve, in the order the user is told, or null when they pass: an empty
// name, then each password pair that differs. Empty passwords are accepted in pairs.
const char* NewGroupEntriesError(const NewGroupEntries& entries);

inline constexpr const char* kNoMemberChosenText = "您还没有选择群内用户呢。";

// Writes each row's tick into its selected flag and counts the ticked rows; the local user's row
// (its address is localAddress) stays chosen untouched but counts only when ticked. ticks holds one
// entry per row; rows beyond it count as unticked.
int MarkChosenRows(std::vector<MemberCandidateRow>& rows, const std::vector<BOOL>& ticks, DWORD localAddress);
