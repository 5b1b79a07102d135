/*
 * Builds and parses the plain text of group command bodies. The Format functions and GroupIdList
 * write ids through GroupIdText, and the readers cut a body at its '#' or '|' marks and pass the
 * id text to ReadHexId. The readers share no state and report an unusable body by returning FALSE.
 */
#include "groups/group_wire.h"

#include "common/string_helpers.h"
#include "groups/group_record.h"

namespace {

constexpr std::size_t kIdTextLength = 8;

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

DWORD ReadHexId(std::string_view text)
{
    // Skips the blanks strtoul would skip: space and the range from tab to carriage return.
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    // A "0x" counts as a prefix just when a hex digit follows, so "0x2a" gives 42 while "0xg"
    // stops at the x and gives 0.
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        at + 2 < text.size() && HexDigitValue(text[at + 2]) >= 0)
        at += 2;
    unsigned long long value = 0;
    for (; at < text.size() && HexDigitValue(text[at]) >= 0; ++at) {
        value = value * 16 + static_cast<unsigned>(HexDigitValue(text[at]));
        // Stopping here keeps the 64-bit value from overflowing on a long digit run; "100000000"
        // gives 0xFFFFFFFF.
        if (value > 0xFFFFFFFFull) return 0xFFFFFFFF;
    }
    return static_cast<DWORD>(value);
}

std::string FormatMarkedBody(DWORD groupId, std::string_view payload)
{
    std::string text = kGroupBodyMarker;
    text += '#';
    text += GroupIdText(groupId);
    text += '#';
    text += payload;
    return text;
}

std::string FormatShortBody(DWORD groupId)
{
    return GroupIdText(groupId) + "|#";
}

GroupIdList::GroupIdList() : m_text(std::string(kGroupBodyMarker) + "#")
{
}

BOOL GroupIdList::Append(DWORD groupId)
{
    const std::string piece = GroupIdText(groupId) + "#";
    // A refused id leaves the text unchanged. With 11 characters of marker and 9 per id, 1819 ids
    // make 16382 characters and the next is refused.
    if (m_text.size() + piece.size() >= static_cast<std::size_t>(kGroupTextRoom)) return FALSE;
    m_text += piece;
    return TRUE;
}

BOOL ReadMarkedBody(std::string_view text, PayloadEnd end, MarkedBody* body)
{
    const std::size_t first = text.find('#');
    // Without any '#', substr yields the whole text, so a bare marker passes the comparison and
    // needs the npos test.
    if (text.substr(0, first) != kGroupBodyMarker || first == std::string_view::npos) return FALSE;
    const std::string_view afterMarker = text.substr(first + 1);
    const std::size_t second = afterMarker.find('#');
    body->groupId = ReadHexId(afterMarker.substr(0, second));
    if (body->groupId == 0) return FALSE;
    // The payload is a view into text, so the caller must keep that buffer alive. From
    // "QUNMSGMARK#0000002a#hi#you" kWhole gives "hi#you" and kAtHash "hi".
    body->payload = second == std::string_view::npos ? std::string_view() : afterMarker.substr(second + 1);
    if (end == PayloadEnd::kAtHash) body->payload = body->payload.substr(0, body->payload.find('#'));
    return TRUE;
}

// Unlike ReadMarkedBody, this returns TRUE for an id of 0, so the caller has to test for it.
BOOL ReadShortBody(std::string_view text, DWORD* groupId)
{
    const std::size_t start = text.find_first_not_of('#');
    if (start == std::string_view::npos) return FALSE;
    text.remove_prefix(start);
    const std::string_view piece = text.substr(0, text.find('#'));
    const std::vector<std::string> pieces = SplitString(piece, "|", true, true);
    if (pieces.empty()) return FALSE;
    *groupId = ReadHexId(pieces.front());
    return TRUE;
}

BOOL ReadIdList(std::string_view text, std::vector<DWORD>* groupIds)
{
    const std::vector<std::string> pieces = SplitString(text, "#", true, true);
    if (pieces.size() < 2 || pieces.front() != kGroupBodyMarker) return FALSE;
    // Cleared after the marker check, so a rejected text leaves the caller's list as it was.
    groupIds->clear();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].size() == kIdTextLength) groupIds->push_back(ReadHexId(pieces[i]));
    }
    return TRUE;
}
