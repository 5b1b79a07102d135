#pragma once
// Reads the chat-log file where it lies: one pass over the records builds an index of their offsets,
// their users and their days; a record is decoded only when it is asked for, so a log of millions
// of messages opens at once and never sits in memory whole.
//
// A record that runs past the end of the file or whose lengths disagree is damage. Reading passes
// over it to the next whole record when there is one; damage that reaches the end of the file is a
// cut tail, which the reader can cut off so that the writer's next records follow the last whole one.
#include "chat/chat_log_dates.h"
#include "chat/chat_log_file.h"
#include "platform/mapped_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One person as the log knows them: names trimmed, a name too long for its field taken as empty.
struct ChatLogUser {
    std::string displayName;
    std::string hostName;
    std::string loginName;
    std::string groupName;
    std::string identity;
    DWORD address = 0;  // first octet first

    bool operator==(const ChatLogUser&) const = default;
};

// A stretch of the file that held no whole record.
struct ChatLogDamage {
    std::uint64_t offset = 0;  // where it begins
    std::uint64_t length = 0;  // how many bytes reading passed over
    bool cut = false;          // it was the file's tail and was cut off
};

// One record as stored: the names trimmed but of any length, pointing into the mapped file.
struct ChatLogRecordView {
    std::string_view displayName, groupName, loginName, hostName, identity;
    DWORD address = 0;
    DWORD port = 0;
    ChatFont font{};  // the default chat font with the stored colour when the record stores only that
    std::string_view text;
};

// What a selection keeps; an empty condition keeps everything.
struct ChatLogFilter {
    std::vector<bool> users;       // by user index; empty: every user
    std::optional<int> fromDay;    // DayNumber; records before the first separator have no day
    std::optional<int> toDay;
    std::string word;              // GBK; a case-sensitive part of the text
};

class ChatLogReader {
public:
    enum class DamagedTail { kKeep, kCut };

    // Reads the index of the file at path. False when the file cannot be opened; the reader is empty.
    bool Open(const std::string& path, DamagedTail tail);
    void Close();

    std::size_t Count() const { return m_offsets.size(); }
    // The file's length that the index covers (after a cut, the new length).
    std::uint64_t LoadedLength() const { return m_loadedLength; }
    const std::vector<ChatLogDamage>& Damages() const { return m_damages; }

    ChatLogRecordView View(std::size_t index) const;
    // The record as the program's other parts take it; names too long for their fields are empty.
    ChatLogEntry Entry(std::size_t index) const;
    // The record's bytes in the file, as they are stored.
    std::string_view StoredBytes(std::size_t index) const;

    const std::vector<ChatLogUser>& Users() const { return m_users; }
    std::uint32_t UserOf(std::size_t index) const { return m_userOf[index]; }
    // The day of the last separator at or before the record.
    std::optional<int> DayOf(std::size_t index) const;
    // The first record at or after which a separator opened the range: the start of a history that
    // reaches back that far; Count() when none did.
    std::size_t FirstOfRange(ChatLogRange range, int today) const;

    // The indexes of the records the filter keeps, in file order.
    std::vector<std::uint32_t> Select(const ChatLogFilter& filter) const;

private:
    void BuildIndex(std::string_view file, DamagedTail tail, const std::string& path);
    std::uint32_t UserOfRecord(std::string_view file, std::uint64_t offset, const ChatLogRecordView& view);
    bool Keeps(const ChatLogFilter& filter, std::size_t index) const;
    std::vector<std::uint32_t> RecordsWithWord(std::string_view word) const;

    // The mapped bytes up to the end of the last whole record: nothing beyond is ever touched, so a
    // cut of a damaged tail by another reader cannot pull pages from under this one.
    std::string_view Data() const { return m_file.Bytes().substr(0, m_indexedEnd); }

    MappedFile m_file;
    std::uint64_t m_loadedLength = 0;
    std::uint64_t m_indexedEnd = 0;
    std::vector<std::uint64_t> m_offsets;  // where each whole record begins
    std::vector<std::uint32_t> m_userOf;
    std::vector<std::pair<std::uint32_t, int>> m_days;  // each dated separator's index and day
    std::vector<ChatLogUser> m_users;
    std::vector<ChatLogDamage> m_damages;
};

// The colour of the header line the chat windows write over the user's own messages.
inline constexpr COLORREF kOwnChatHeaderColour = 0x428200;

// A record the user wrote is logged under the peer: the user's own header ("<own name> HH:MM:SS" in
// the own-header colour) and, right after it under the same peer, the text. For either, the own name
// that header gives; nothing for any other record.
std::optional<std::string> ChatLogOwnSender(const ChatLogReader& log, std::size_t record);
