/*
 * Both functions work on plain values: one returns the text of the first failed check, the other
 * rewrites the rows in place and counts.
 */
#include "groups/new_group_rules.h"

const char* NewGroupEntriesError(const NewGroupEntries& entries)
{
    if (entries.name.empty()) return "您还没有输入群名称。";
    if (entries.ownerPassword != entries.ownerConfirmation) return "群主密码两次输入不一致，请重新输入。";
    if (entries.adminPassword != entries.adminConfirmation) return "管理员密码两次输入不一致，请重新输入。";
    return nullptr;
}

int MarkChosenRows(std::vector<MemberCandidateRow>& rows, const std::vector<BOOL>& ticks, DWORD localAddress)
{
    int chosen = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The size test comes first, so a short ticks is never read past its end.
        const BOOL ticked = i < ticks.size() && ticks[i];
        if (ticked) {
            rows[i].selected = TRUE;
            ++chosen;
        } else if (rows[i].address != localAddress) {
            rows[i].selected = FALSE;
        }
    }
    return chosen;
}
