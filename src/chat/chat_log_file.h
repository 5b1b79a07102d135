#pragma once
// The chat-log file: a 4-byte format number, then one record per entry, back to back, little-endian.
// A record holds the peer's five names, address and port, the entry's font (only its colour when the
// font is otherwise the default one) and the text. The first entry of a peer in a run of the program,
// and its first entry on a new day, is preceded by a red separator record carrying the date.
#include "common/chat_font.h"
#include "net/buddy_record.h"
#include "platform/date_time.h"
#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

constexpr DWORD kChatLogFormat = 1;
constexpr COLORREF kChatLogSeparatorColor = 0x000000FF;

// One entry as queued for the writer: the peer (its HostId fields first), then the font of the text.
struct ChatLogHeader {
    char loginName[50] = {};
    char hostName[50] = {};
    DWORD address = 0;  // as kept in memory, first octet first
    DWORD port = 0;
    char displayName[50] = {};
    char groupName[50] = {};
    char identity[16] = {};
    ChatFont font = DefaultChatFont();
};

struct ChatLogEntry {
    ChatLogHeader header;
    std::string text;
};

// The header of an entry for peer: names cut to their fields (never inside a double-byte character).
ChatLogHeader MakeChatLogHeader(const HostId& peer, std::string_view displayName, std::string_view groupName,
                                std::string_view identity, const ChatFont& font);

// The same font when everything but the colour is equal (face names as NUL-terminated texts).
bool IsSameChatFont(const ChatFont& a, const ChatFont& b);

// The file's first four bytes.
std::string ChatLogFileHeader();

// The record of one entry; the text counts up to its first NUL.
std::string EncodeChatLogRecord(const ChatLogHeader& header, std::string_view text);

// The red record that opens a peer's entries of the day, with the peer of the entry it precedes.
std::string EncodeChatLogSeparator(const ChatLogHeader& entry, const DateTime& now);

// The peers that got a separator in this run of the program, with the day they got it.
class ChatLogSeparatorTable {
public:
    // True when the entry's peer has no separator yet, or none of today.
    bool IsSeparatorDue(const ChatLogHeader& entry, const DateTime& now) const;
    // Notes that the peer got its separator now.
    void NoteSeparator(const ChatLogHeader& entry, const DateTime& now);

private:
    struct Row {
        std::string loginName;
        std::string hostName;
        DWORD address = 0;
        std::string identity;
        DateTime day;
    };
    // An entry with an identity matches that identity; one without matches the first row of its login
    // name, host name and address. The index of the row, or the row count when none matches.
    std::size_t FindRow(const ChatLogHeader& entry) const;

    std::vector<Row> m_rows;
};
