/*
 * Holds the rules behind the log viewer that need no window: which records a page covers, how a
 * user's fields read and sort, which users are one person, and what an export or a deletion
 * writes. Functions on records take indexes into the reader, and those on users take indexes into
 * its user list. Output leaves in two ways: the export passes text to a callback bit by bit, while
 * the deletion returns views of the bytes to keep and copies nothing.
 */
#include "chat/chat_log_pages.h"

#include "common/ip_address_text.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <arpa/inet.h>
#include <cstdio>

namespace {

// A single pass, so the ampersands it adds are not escaped again. A carriage return is dropped and
// the line feed makes the break: "a\r\nb" gives "a", a br tag, a line feed and "b".
std::string HtmlEscaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "<br>\n"; break;
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

std::string HtmlStyle(const ChatFont& font)
{
    char style[160];
    // The colour has red in its low byte, so 0x000000FF becomes #ff0000. Only a weight of exactly
    // 700 is written as bold, and the face name and size are left out. The longest result is 75
    // characters, well within the buffer.
    std::snprintf(style, sizeof style, "color:#%02x%02x%02x;%s%s%s", font.color & 0xFF, (font.color >> 8) & 0xFF,
                  (font.color >> 16) & 0xFF, font.lfWeight == 700 ? "font-weight:bold;" : "",
                  font.lfItalic ? "font-style:italic;" : "", font.lfUnderline ? "text-decoration:underline;" : "");
    return style;
}

}  // namespace

ChatLogPage ChatLogPageOf(std::size_t records, int current)
{
    ChatLogPage page;
    if (records == 0) return page;
    // Pages are counted back from the newest record, so the last page is full and the first may be
    // short. 45 records give 44 / 20 + 1 = 3 pages: page 3 holds positions 25 to 44, page 2 holds
    // 5 to 24 and page 1 holds 0 to 4; end is one past the last position.
    page.count = static_cast<int>((records - 1) / kChatLogPageRecords + 1);
    // Zero, a negative number or a page past the end all select the last page.
    page.current = current <= 0 || current > page.count ? page.count : current;
    const std::size_t fromEnd = static_cast<std::size_t>(page.count - page.current);
    page.end = records - fromEnd * kChatLogPageRecords;
    page.first = page.end > kChatLogPageRecords ? page.end - kChatLogPageRecords : 0;
    return page;
}

int ChatLogPageHolding(std::size_t records, std::size_t position)
{
    return static_cast<int>((records - 1) / kChatLogPageRecords - (records - position) / kChatLogPageRecords + 1);
}

std::string ChatLogIdentityText(const std::string& identity)
{
    // Twelve characters are taken as six pairs, so 00112233AABB becomes 00-11-22-33-AA-BB; an
    // identity of another length is shown as it is.
    if (identity.size() != 12) return identity;
    std::string text;
    for (std::size_t i = 0; i < 12; i += 2)
        text += (i > 0 ? "-" : "") + identity.substr(i, 2);
    return text;
}

std::string ChatLogAddressText(DWORD address)
{
    // The log keeps the first octet first in memory, while the formatter is given the number in
    // host order.
    return FormatIpAddress(ntohl(address));
}

std::string ChatLogUserText(const ChatLogUser& user, int column)
{
    switch (column) {
    case kUserName: return user.displayName;
    case kUserHost: return user.hostName;
    case kUserLogin: return user.loginName;
    case kUserGroup: return user.groupName;
    case kUserIdentity: return ChatLogIdentityText(user.identity);
    case kUserAddress: return ChatLogAddressText(user.address);
    default: return {};
    }
}

void SortChatLogUsers(std::vector<std::uint32_t>& order, const std::vector<ChatLogUser>& users, int column,
                      bool ascending)
{
    const auto key = [&](std::uint32_t user) -> const std::string& {
        const ChatLogUser& u = users[user];
        switch (column) {
        case kUserHost: return u.hostName;
        case kUserLogin: return u.loginName;
        case kUserGroup: return u.groupName;
        case kUserIdentity: return u.identity;
        default: return u.displayName;
        }
    };
    // The sort is stable, so users with equal keys keep the order they came in, whichever
    // direction is chosen. Both directions compare strictly, as the sort requires; turning the
    // result around with a not would break that for equal keys.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (column == kUserAddress)
            return ascending ? users[a].address < users[b].address : users[a].address > users[b].address;
        // Byte strings: unsigned bytes, no collation.
        const int c = key(a).compare(key(b));
        return ascending ? c < 0 : c > 0;
    });
}

// The result has one flag for each user, in the order of the list. The identity is not compared,
// so users that differ in nothing else are all marked.
std::vector<bool> UsersLike(const std::vector<ChatLogUser>& users, const ChatLogUser& user)
{
    std::vector<bool> like;
    for (const ChatLogUser& u : users)
        like.push_back(u.displayName == user.displayName && u.hostName == user.hostName &&
                       u.loginName == user.loginName && u.groupName == user.groupName && u.address == user.address);
    return like;
}

std::vector<std::vector<std::uint32_t>> ChatLogPeople(const ChatLogReader& log)
{
    const std::vector<ChatLogUser>& users = log.Users();
    // Each user's latest record, from the end of the file.
    std::vector<std::size_t> latest(users.size(), 0);
    std::vector<bool> seen(users.size(), false);
    // Going backwards, the first record met for a user is its latest, and later meetings are
    // skipped.
    for (std::size_t index = log.Count(); index-- > 0;) {
        const std::uint32_t user = log.UserOf(index);
        if (seen[user]) continue;
        seen[user] = true;
        latest[user] = index;
    }
    std::vector<std::vector<std::uint32_t>> people;
    std::map<std::tuple<std::string, std::string, std::string>, std::size_t> personOf;
    for (std::uint32_t user = 0; user < users.size(); ++user) {
        const ChatLogUser& u = users[user];
        // Without an identity there is nothing to join users by, so each such user is a person of
        // its own.
        if (u.identity.empty()) {
            people.push_back({user});
            continue;
        }
        // The value offered is the index the new person will get, so the entry must be added to
        // people straight after a fresh insertion.
        const auto [at, fresh] = personOf.try_emplace({u.identity, u.loginName, u.hostName}, people.size());
        if (fresh) people.emplace_back();
        std::vector<std::uint32_t>& person = people[at->second];
        person.push_back(user);
        // Keeps the user with the latest record in front. If users 2, 5 and 7 have latest records
        // 10, 40 and 30, the list goes from 2 to 5, 2 and then to 5, 2, 7; the others are in no
        // fixed order.
        if (latest[user] > latest[person.front()]) std::swap(person.front(), person.back());
    }
    return people;
}

bool ExportChatLogRecords(const ChatLogReader& log, const std::vector<std::uint32_t>& records,
                          ChatLogExportForm form, const std::function<bool(std::string_view)>& write)
{
    const bool html = form == ChatLogExportForm::kHtml;
    if (html && !write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + GbkToUtf8("查看聊天记录") +
                       "</title></head>\n<body style=\"font-family:sans-serif\">\n"))
        return false;
    // A refused write ends the export at once with false, and what was written before stays with
    // the receiver. The text form puts nothing between records, so line ends come from the texts
    // themselves.
    for (const std::uint32_t index : records) {
        const ChatLogRecordView record = log.View(index);
        const std::string text = GbkToUtf8(record.text);
        if (!write(html ? "<span style=\"" + HtmlStyle(record.font) + "\">" + HtmlEscaped(text) + "</span>\n" : text))
            return false;
    }
    return !html || write("</body></html>\n");
}

// The pieces are views, so the header, the appended bytes and the reader's stored bytes must stay
// valid until the pieces have been written.
std::vector<std::string_view> ChatLogPiecesWithout(const ChatLogReader& log, const std::vector<bool>& dropped,
                                                   std::string_view header, std::string_view appended)
{
    std::vector<std::string_view> pieces{header};
    for (std::size_t index = 0; index < log.Count(); ++index) {
        const std::uint32_t user = log.UserOf(index);
        // A user beyond the end of the flags counts as kept, so an empty vector drops nobody.
        if (user < dropped.size() && dropped[user]) continue;
        const std::string_view bytes = log.StoredBytes(index);
        // Records that lie one after the other in the file go out as one piece.
        std::string_view& last = pieces.back();
        // The size check keeps the header a piece of its own. With records A, B, C, D lying back
        // to back and C dropped, the pieces are the header, A with B, and D.
        if (pieces.size() > 1 && last.data() + last.size() == bytes.data())
            last = std::string_view(last.data(), last.size() + bytes.size());
        else
            pieces.push_back(bytes);
    }
    if (!appended.empty()) pieces.push_back(appended);
    return pieces;
}
