#pragma once
// The window-free rules of the chat-log viewer: its pages of 20 records counted from the newest, how
// its user list shows and sorts, the export of records to a file, and the file a deletion leaves.
#include "chat/chat_log_reader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kChatLogPageRecords = 20;

// Page p of P (1-based) holds the records [first, end) of a source of records; pages are counted from
// the end, so the last page holds the newest 20 and the first the oldest rest.
struct ChatLogPage {
    int count = 0;    // P; 0 for an empty source
    int current = 0;  // the page shown
    std::size_t first = 0;
    std::size_t end = 0;
};
// A current page of 0, below 0 or above the count stands for the last page.
ChatLogPage ChatLogPageOf(std::size_t records, int current);
// The page of the record at 1-based position k in a source of records.
int ChatLogPageHolding(std::size_t records, std::size_t position);

// The user list's texts: an identity of 12 characters shows as six pairs joined by "-"; the address
// dotted.
std::string ChatLogIdentityText(const std::string& identity);
std::string ChatLogAddressText(DWORD address);
// The user list's columns in order.
enum ChatLogUserColumn { kUserName, kUserHost, kUserLogin, kUserGroup, kUserIdentity, kUserAddress, kUserColumns };
std::string ChatLogUserText(const ChatLogUser& user, int column);
// Sorts the users' order by a column: names as byte strings, addresses as numbers; equal users keep
// their order.
void SortChatLogUsers(std::vector<std::uint32_t>& order, const std::vector<ChatLogUser>& users, int column,
                      bool ascending);
// The users of the log whose names (identity aside) and address equal those of user.
std::vector<bool> UsersLike(const std::vector<ChatLogUser>& users, const ChatLogUser& user);

// The people of the log for its user list: the users with one identity, login and host name are one
// colleague under each name and group it had (a user without identity is a person alone). Each person
// is its users, the one of its latest record first; the people in the order of their first record.
std::vector<std::vector<std::uint32_t>> ChatLogPeople(const ChatLogReader& log);

// Writes the records as a text or a web page, UTF-8, through write; false when write fails.
enum class ChatLogExportForm { kText, kHtml };
bool ExportChatLogRecords(const ChatLogReader& log, const std::vector<std::uint32_t>& records,
                          ChatLogExportForm form, const std::function<bool(std::string_view)>& write);

// The pieces of the file that keeps every record of the log except those of the dropped users: the
// file header, the kept records as stored, then appended (what the writer added after the log was
// read). The pieces point into the reader and into appended.
std::vector<std::string_view> ChatLogPiecesWithout(const ChatLogReader& log, const std::vector<bool>& dropped,
                                                   std::string_view header, std::string_view appended);
