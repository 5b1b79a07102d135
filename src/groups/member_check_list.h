#pragma once
// The check list of candidate rows that the new-group dialog and the member manager share: filled
// from the rows (each row's selected flag its tick), and the ticks set, cleared or inverted at once.
#include "groups/member_candidate_row.h"
#include "platform/win_types.h"

#include <functional>
#include <vector>

class CUserListCtrl;

// Grid lines, check boxes, track and full-row select, the shared head images and the columns.
void SetUpMemberCheckList(CUserListCtrl& list);
// One ticked or unticked item per row (an icon beyond the images becomes 1); columns fit their texts.
void FillMemberCheckList(CUserListCtrl& list, std::vector<MemberCandidateRow>& rows);
// Every item's tick becomes newCheck of its current one.
void SetMemberChecks(CUserListCtrl& list, const std::function<BOOL(BOOL)>& newCheck);
// The ticks in item order.
std::vector<BOOL> MemberChecks(const CUserListCtrl& list);
