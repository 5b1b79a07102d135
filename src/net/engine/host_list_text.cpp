/*
 * Writes a stretch of the buddy list as the text of a host-list answer, and reads such text back
 * into records. The building side adds host lines until the room is nearly used up, then makes the
 * header last, because only then are the count and the next start known. The reading side cuts a
 * copy of the text at each BEL and fills one record from every seven fields. Both sides must keep
 * the same field order and the same BS mark for an empty text.
 */
#include "net/engine/host_list_text.h"

#include "common/string_helpers.h"
#include "net/buddy_list.h"
#include "net/local_address.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kBel = '\a';
constexpr char kBs = '\b';
constexpr int kLineMargin = 80;
constexpr int kHostLineFields = 7;

const char* OrBs(const char* text)
{
    // Static, because the caller uses the returned pointer after this function has ended.
    static const char bs[] = {kBs, 0};
    return text[0] != 0 ? text : bs;
}

// The field's text, empty for a lone BS, cut to the field.
template <std::size_t N>
void CopyField(char (&field)[N], const char* text)
{
    CopyStringN(field, (text[0] == kBs && text[1] == 0) ? "" : text, static_cast<int>(N));
}

BOOL ParseAddress(const char* text, DWORD& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1) return FALSE;
    const DWORD hostOrder = ntohl(parsed.s_addr);
    if ((hostOrder >> 24) == 0 || hostOrder == 0xFFFFFFFFu || (hostOrder >> 28) == 0xE) return FALSE;
    address = parsed.s_addr;
    return TRUE;
}

}  // namespace

bool IsSubnetNetworkOrBroadcast(DWORD address, const std::vector<NetInterface>& interfaces)
{
    for (const NetInterface& net : interfaces) {
        const DWORD mask = net.netmask;
        // A mask of all ones leaves no host part, so the interface's own address would pass for a
        // network address; a mask of 0 would match every address.
        if (mask == 0 || mask == 0xFFFFFFFFu || (address & mask) != (net.address & mask)) continue;
        const DWORD hostPart = address & ~mask;
        if (hostPart == 0 || hostPart == ~mask) return true;
    }
    return false;
}

std::string BuildHostListText(const CBuddyList& list, int start, int* nextStartOut)
{
    const int total = list.GetCount();
    // A start beyond the end is answered as the end, so two hosts cannot ask each other forever.
    if (start < 0) start = 0;
    if (start > total) start = total;

    std::string lines;
    int written = 0;
    char line[400];
    for (int position = start; position < total; ++position) {
        const BuddyRecord* record = list.GetAt(position);
        const int length = std::snprintf(
            line, sizeof line, "%s%c%s%c%ld%c%s%c%d%c%s%c%s%c", record->userName, kBel, record->hostName,
            kBel, static_cast<long>(static_cast<LONG>(record->optionBits)), kBel,
            FormatIpAddress(ntohl(record->address)).c_str(), kBel, static_cast<int>(record->port), kBel,
            OrBs(record->displayName), kBel, OrBs(record->peerGroup), kBel);
        // The header takes 12 bytes: two numbers padded to five places, each with its BEL.
        // Together with the margin of 80 this keeps the lines at 16291 bytes or fewer.
        if (12 + static_cast<int>(lines.size()) + length + kLineMargin >= kHostListTextRoom) break;
        lines.append(line, length);
        ++written;
    }
    // From start 40 with 25 lines written of 100 hosts the next start is 65; from start 75 it is
    // 0, the sign that the list is finished.
    const int nextStart = start + written == total ? 0 : start + written;
    if (nextStartOut != nullptr) *nextStartOut = nextStart;
    char header[32];
    std::snprintf(header, sizeof header, "%5d%c%5d%c", nextStart, kBel, written, kBel);
    return header + lines;
}

BOOL ParseHostListText(const char* body, HostListAnswer& answer)
{
    answer = HostListAnswer{};
    // The tokenizer needs a writable buffer, so it gets a copy that lives as long as the field
    // pointers are used.
    std::string text = body;
    char* context = nullptr;
    const char* nextStart = TokenizeString(text.data(), kBel, &context);
    const char* count = TokenizeString(nullptr, kBel, &context);
    if (nextStart == nullptr || count == nullptr) return FALSE;
    answer.nextStart = std::atoi(nextStart);
    answer.count = std::atoi(count);

    for (;;) {
        const char* fields[kHostLineFields] = {};
        for (const char*& field : fields) {
            field = TokenizeString(nullptr, kBel, &context);
            // The usual end of the text comes out here too, so running out of fields is no
            // failure.
            if (field == nullptr) return TRUE;
        }
        ++answer.linesRead;
        HostListLine line;
        if (!ParseAddress(fields[3], line.address)) continue;
        CopyStringN(line.userName, fields[0], sizeof line.userName);
        CopyStringN(line.hostName, fields[1], sizeof line.hostName);
        // The bits were printed as a signed number; the cast brings a negative one back,
        // -2147483648 to 0x80000000.
        line.optionBits = static_cast<DWORD>(std::strtoll(fields[2], nullptr, 10)) & ~0xFFu;
        line.port = static_cast<DWORD>(std::strtoll(fields[4], nullptr, 10));
        CopyField(line.displayName, fields[5]);
        CopyField(line.peerGroup, fields[6]);
        answer.lines.push_back(line);
    }
}
