/*
 * Searches the host list in two passes that append to one result vector: whole-field matches
 * first, then substring and pinyin matches. Both passes share the limit and the address check, so
 * a buddy found exactly is not added again as a partial match. The typed text and the text fields
 * are lower-cased before they are compared.
 */
#include "mainwnd/buddy_search.h"

#include "common/ip_address_text.h"
#include "common/pinyin.h"
#include "common/string_helpers.h"
#include "net/buddy_list.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace {

// The pinyin of a field: full syllables, then initials; full-width characters give nothing.
constexpr int kFullPinyin = kPinyinFullSyllables | kPinyinDropFullWidth;
// Leaving out the full-syllable flag is what asks for initials.
constexpr int kInitialsPinyin = kPinyinDropFullWidth;

std::string WithoutSpaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != ' ') out += c;
    return out;
}

bool HasDoubleByteText(std::string_view text)
{
    // The cast matters where char is signed: byte 0xB0 would be -80 there and fail the comparison.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0xA0; });
}

bool Contains(std::string_view field, std::string_view text)
{
    // An empty text is found at position 0 of any field, so an empty search lets every buddy pass
    // the partial test.
    return field.find(text) != std::string_view::npos;
}

// The five text fields as they are compared: display name without spaces, host, login name, own
// group, peer group; all lower-cased, leaving double-byte characters whole (a trail byte may be a
// capital letter).
std::array<std::string, 5> ComparedFields(const BuddyRecord& buddy)
{
    return {MakeLowerAscii(WithoutSpaces(FixedFieldText(buddy.displayName))),
            MakeLowerAscii(FixedFieldText(buddy.hostName)), MakeLowerAscii(FixedFieldText(buddy.userName)),
            MakeLowerAscii(FixedFieldText(buddy.localGroup)), MakeLowerAscii(FixedFieldText(buddy.peerGroup))};
}

bool MatchesExactly(const BuddyRecord& buddy, std::string_view text)
{
    for (const std::string& field : ComparedFields(buddy))
        if (field == text) return true;
    // The record holds the address in network order; ntohl turns it into the host order that is
    // formatted here.
    return FormatIpAddress(ntohl(buddy.address)) == text;
}

bool MatchesPartly(const BuddyRecord& buddy, std::string_view text)
{
    for (const std::string& field : ComparedFields(buddy)) {
        if (Contains(field, text)) return true;
        // A field without such bytes was fully covered by the plain substring test, so the two
        // conversions are skipped.
        if (!HasDoubleByteText(field)) continue;
        if (Contains(MakeLowerAscii(ConvertToPinyin(field, kFullPinyin)), text)) return true;
        if (Contains(MakeLowerAscii(ConvertToPinyin(field, kInitialsPinyin)), text)) return true;
    }
    return Contains(FormatIpAddress(ntohl(buddy.address)), text);
}

bool HasAddress(const std::vector<BuddyPickRow>& rows, DWORD address)
{
    return std::any_of(rows.begin(), rows.end(), [address](const BuddyPickRow& row) { return row.address == address; });
}

template <typename Match>
void CollectMatches(const CBuddyList& buddies, std::vector<BuddyPickRow>& rows, std::size_t limit, Match matches)
{
    // Stops as soon as the shared vector is full; ten exact matches at the default limit leave the
    // second pass nothing to do.
    for (int i = 0; i < buddies.GetCount() && rows.size() < limit; ++i) {
        BuddyRecord* buddy = buddies.GetAt(i);
        // Of several buddies with one address, the first to match stays.
        if (buddy != nullptr && matches(*buddy) && !HasAddress(rows, buddy->address))
            rows.push_back(MakePickRow(buddy));
    }
}

}  // namespace

std::vector<BuddyPickRow> SearchBuddies(const CBuddyList& buddies, std::string_view text, std::size_t limit)
{
    const std::string wanted = MakeLowerAscii(text);
    std::vector<BuddyPickRow> rows;
    CollectMatches(buddies, rows, limit, [&](const BuddyRecord& b) { return MatchesExactly(b, wanted); });
    CollectMatches(buddies, rows, limit, [&](const BuddyRecord& b) { return MatchesPartly(b, wanted); });
    return rows;
}
