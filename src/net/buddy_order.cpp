/*
 * Ranks two buddy records for the views. CompareBuddyRecords first puts records with the
 * last-place option behind the others, then asks CompareByKey, and goes on to level,
 * CompareGroupNames and CompareSubKeys as long as the stage before found no difference. Reversal
 * happens at several of these stages, so a change of sign in one of them can cancel or double
 * another. The HostId overload is separate: it tells whether two hosts are the same peer and uses
 * neither keys nor flags.
 */
#include "net/buddy_order.h"

#include "common/string_helpers.h"
#include "net/message_commands.h"
#include "platform/text_encoding.h"

#include <arpa/inet.h>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace {

constexpr DWORD kLastOption = 0x200;

// SORT_STR bits.
constexpr DWORD kFinalKindMask = 0xFF;
// Set, it makes CompareGroupNames answer 0, so equal levels go straight on to the sub keys.
constexpr DWORD kNoGrouping = 0x100;
constexpr DWORD kIgnoreCase = 0x200;
constexpr DWORD kReverseTieBreak = 0x800;
constexpr DWORD kReverseGroups = 0x1000;
constexpr DWORD kReverseFinal = 0x2000;

// An empty group counts as the one-byte text 0xFF, after every other.
constexpr char kEmptyGroupStandIn[] = "\xFF";

// Falls back to the login name for a record without a display name. The view owns no text, so it
// must not outlive the record.
std::string_view NameOf(const BuddyRecord* record)
{
    const std::string_view display = FixedFieldText(record->displayName);
    return display.empty() ? FixedFieldText(record->userName) : display;
}

std::string_view GroupOrStandIn(std::string_view group)
{
    // Bytes are compared unsigned, so 0xFF ranks above a group starting with 'A' (0x41); a
    // descending sort by group therefore puts empty groups first.
    return group.empty() ? std::string_view(kEmptyGroupStandIn) : group;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

unsigned char FoldCase(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Unsigned byte comparison; with ignoreCase ASCII letters outside double-byte characters fold.
int CompareTexts(std::string_view a, std::string_view b, bool ignoreCase = false)
{
    const std::size_t common = std::min(a.size(), b.size());
    bool trailByte = false;
    for (std::size_t i = 0; i < common; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        // The second byte of a double-byte character can lie in the range of 'A' to 'Z'; folding
        // it would make two different characters equal.
        if (ignoreCase && !trailByte) {
            ca = FoldCase(ca);
            cb = FoldCase(cb);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        // Both bytes are equal here, so one flag serves both texts. A byte that follows a lead
        // byte clears the flag, even if it looks like a lead byte itself.
        trailByte = !trailByte && IsGbkLeadByte(ca);
    }
    // One text is a prefix of the other or they are equal: "ab" against "abc" gives 0 - 1, so the
    // shorter goes first.
    return Sign(static_cast<int>(a.size() > common) - static_cast<int>(b.size() > common));
}

// Never equal: an address that is not above the other sorts first.
int CompareAddresses(const BuddyRecord* a, const BuddyRecord* b)
{
    return ntohl(b->address) < ntohl(a->address) ? 1 : -1;
}

int CompareByKey(const BuddyRecord* a, const BuddyRecord* b, int key)
{
    switch (key) {
        case kSortByName:
            return CompareTexts(NameOf(a), NameOf(b));
        case kSortByAway:
            // Present buddies count as 0 and absent ones as 1, so ascending order lists the
            // present first.
            return Sign(static_cast<int>((a->optionBits & kOptionAbsence) != 0) -
                        static_cast<int>((b->optionBits & kOptionAbsence) != 0));
        case kSortByPeerGroup:
            return CompareTexts(GroupOrStandIn(FixedFieldText(a->peerGroup)),
                                GroupOrStandIn(FixedFieldText(b->peerGroup)));
        case kSortByHost:
            return CompareTexts(FixedFieldText(a->hostName), FixedFieldText(b->hostName));
        case kSortByLocalGroup:
            return CompareTexts(GroupOrStandIn(FixedFieldText(a->localGroup)),
                                GroupOrStandIn(FixedFieldText(b->localGroup)));
        case kSortByAddress:
            // This never gives 0, so sorting by address does not reach the tie-break.
            return CompareAddresses(a, b);
        case kSortByLogin:
            return CompareTexts(FixedFieldText(a->userName), FixedFieldText(b->userName));
        case kSortByPriority:
            // Ascending puts the lower level first, the opposite of the tie-break in
            // CompareBuddyRecords.
            return Sign(static_cast<int>(a->level > b->level) - static_cast<int>(a->level < b->level));
        default:
            // An unknown key, such as the -1 of SortKeyOfColumnCaption, leaves the order to the
            // tie-break.
            return 0;
    }
}

}  // namespace

int CompareBuddyRecords(const BuddyRecord* a, const BuddyRecord* b, int key, BOOL descending,
                        const BuddyOrderRules& rules)
{
    // Tested before any reversal, so a descending sort keeps these records last as well.
    if ((a->optionBits & kLastOption) != 0) return 1;
    if ((b->optionBits & kLastOption) != 0) return -1;

    const int byKey = CompareByKey(a, b, key);
    if (byKey != 0) return descending ? -byKey : byKey;

    // The record's level is its priority: higher goes first.
    int tie = a->level < b->level ? 1 : (a->level > b->level ? -1 : 0);
    if (tie == 0) tie = CompareGroupNames(a, b, rules);
    if (tie == 0) tie = CompareSubKeys(a, b, rules);
    // The flag and the direction do not cancel out: either or both reverse the tie once, and that
    // covers level, group and sub keys alike.
    return (rules.sortFlags & kReverseTieBreak) != 0 || descending ? -tie : tie;
}

int CompareGroupNames(const BuddyRecord* a, const BuddyRecord* b, const BuddyOrderRules& rules)
{
    if ((rules.sortFlags & kNoGrouping) != 0 || rules.ownGroup.empty()) return 0;
    const std::string_view groupA = FixedFieldText(a->peerGroup);
    const std::string_view groupB = FixedFieldText(b->peerGroup);
    const int result = CompareTexts(groupA, groupB);
    if (result == 0) return 0;
    // The user's own group goes first, whatever the direction.
    if (groupA == rules.ownGroup) return -1;
    if (groupB == rules.ownGroup) return 1;
    // An empty group goes behind named ones here, and ahead of them under kReverseGroups.
    const int ordered = groupA.empty() ? 1 : (groupB.empty() ? -1 : result);
    return (rules.sortFlags & kReverseGroups) != 0 ? -ordered : ordered;
}

int CompareSubKeys(const BuddyRecord* a, const BuddyRecord* b, const BuddyOrderRules& rules)
{
    const bool ignoreCase = (rules.sortFlags & kIgnoreCase) != 0;
    int result;
    switch (rules.sortFlags & kFinalKindMask) {
        case 1:
            result = CompareAddresses(a, b);
            break;
        case 2:
            result = CompareTexts(FixedFieldText(a->hostName), FixedFieldText(b->hostName), ignoreCase);
            // Same-named hosts are settled by address, so this kind never ends in 0; the default
            // kind can, when name, host and login all match.
            if (result == 0) result = CompareAddresses(a, b);
            break;
        default:
            result = CompareTexts(NameOf(a), NameOf(b), ignoreCase);
            if (result == 0)
                result = CompareTexts(FixedFieldText(a->hostName), FixedFieldText(b->hostName), ignoreCase);
            if (result == 0)
                result = CompareTexts(FixedFieldText(a->userName), FixedFieldText(b->userName), ignoreCase);
            break;
    }
    // A descending caller negates the tie again, so with kReverseFinal the sub keys come out in
    // their unreversed order.
    return (rules.sortFlags & kReverseFinal) != 0 ? -result : result;
}

// No caption leads to kSortByAway or kSortByPriority. The match is exact and case-sensitive once
// outer blanks are gone.
int SortKeyOfColumnCaption(const std::string& caption)
{
    static const struct {
        const char* caption;
        int key;
    } kColumns[] = {
        {"用户名", kSortByName},           {"组名", kSortByPeerGroup}, {"主机", kSortByHost},
        {"自定义组名", kSortByLocalGroup}, {"IP地址", kSortByAddress}, {"登录名", kSortByLogin},
    };
    const std::string_view trimmed = TrimWhiteSpace(caption);
    for (const auto& column : kColumns)
        if (trimmed == column.caption) return column.key;
    return -1;
}

int CompareBuddyRecords(const HostId* a, const HostId* b, int mode)
{
    if (mode < 1 || mode > 3) return -1;
    if (mode != 3) {
        // The field size bounds the comparison, so a name filling all 50 bytes needs no
        // terminator. Only the sign of the result has meaning.
        if (const int user = strncasecmp(a->userName, b->userName, sizeof a->userName); user != 0) return user;
        if (const int host = strncasecmp(a->hostName, b->hostName, sizeof a->hostName); host != 0) return host;
        if (mode == 1) return 0;
    }
    if (a->address != b->address) return a->address < b->address ? -1 : 1;
    const auto portA = static_cast<LONG>(a->port), portB = static_cast<LONG>(b->port);
    return portA < portB ? -1 : portA > portB ? 1 : 0;
}
