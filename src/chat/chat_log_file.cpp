/*
 * Turns chat entries into the bytes of the log file and remembers which peers already have a date
 * separator for the day. Everything is built in memory and returned as strings; nothing here opens
 * or writes a file. Names pass through StoredName both when a record is encoded and when the
 * separator table compares peers, so trailing white space neither reaches the file nor tells two
 * peers apart. The table works in two steps: IsSeparatorDue only answers, and NoteSeparator must
 * follow once the separator is made, or the answer stays true.
 */
#include "chat/chat_log_file.h"

#include "common/string_helpers.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSeparatorLine = "-----------------------------------------\n";

// Shifts rather than copying memory, so the low byte comes first whatever the machine's byte
// order: 0x01020304 is appended as 04 03 02 01.
void AppendU32(std::string& out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The result is a view into the field, so it must not outlive the header it was taken from.
template <std::size_t N>
std::string_view StoredName(const char (&field)[N])
{
    return TrimRightWhiteSpace(FixedFieldText(field));
}

// The length goes before the bytes and no NUL follows, so an empty name still takes four zero
// bytes.
void AppendName(std::string& out, std::string_view name)
{
    AppendU32(out, static_cast<DWORD>(name.size()));
    out += name;
}

void AppendFont(std::string& out, const ChatFont& font)
{
    for (LONG value : {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight})
        AppendU32(out, static_cast<DWORD>(value));
    for (BYTE value : {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
                       font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        out += static_cast<char>(value);
    // The whole field is written, not just the text up to its NUL, so the font block has one fixed
    // length.
    out.append(font.lfFaceName, sizeof font.lfFaceName);
    AppendU32(out, font.color);
}

template <std::size_t N>
void CopyName(char (&field)[N], std::string_view name)
{
    // A view need not end in a NUL, which CopyStringN gets no length to replace; the copy supplies
    // one.
    const std::string text(name);
    CopyStringN(field, text.c_str(), static_cast<int>(N));
}

bool SameDay(const DateTime& a, const DateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

ChatLogHeader MakeChatLogHeader(const HostId& peer, std::string_view displayName, std::string_view groupName,
                                std::string_view identity, const ChatFont& font)
{
    ChatLogHeader header;
    // Both names are copied as raw bytes for the full length of the header's fields, so the peer's
    // fields must be at least that long.
    std::memcpy(header.loginName, peer.userName, sizeof header.loginName);
    std::memcpy(header.hostName, peer.hostName, sizeof header.hostName);
    header.address = peer.address;
    header.port = peer.port;
    CopyName(header.displayName, displayName);
    CopyName(header.groupName, groupName);
    CopyName(header.identity, identity);
    header.font = font;
    return header;
}

bool IsSameChatFont(const ChatFont& a, const ChatFont& b)
{
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           FixedFieldText(a.lfFaceName) == FixedFieldText(b.lfFaceName);
}

std::string ChatLogFileHeader()
{
    std::string bytes;
    AppendU32(bytes, kChatLogFormat);
    return bytes;
}

std::string EncodeChatLogRecord(const ChatLogHeader& header, std::string_view text)
{
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::string rest;
    for (std::string_view name :
         {StoredName(header.displayName), StoredName(header.groupName), StoredName(header.loginName),
          StoredName(header.hostName), StoredName(header.identity)})
        AppendName(rest, name);
    // Copied as it lies in memory and not through AppendU32, which keeps the first octet first in
    // the file.
    char address[4];
    std::memcpy(address, &header.address, sizeof address);
    rest.append(address, sizeof address);
    AppendU32(rest, header.port);
    // The flag byte tells how much font follows: 1 for the four bytes of colour, 0 for the full
    // font with the colour at its end. The comparison ignores the colour, so coloured text in the
    // default font still takes the short form.
    if (IsSameChatFont(header.font, DefaultChatFont())) {
        rest += '\1';
        AppendU32(rest, header.font.color);
    } else {
        rest += '\0';
        AppendFont(rest, header.font);
    }
    AppendName(rest, text);

    // The rest is built first because its size precedes it. That size leaves out the eight bytes
    // of format and size: with empty names, empty text and the default font the rest is 20 + 4 + 4
    // + 1 + 4 + 4 = 37 bytes and the record 45.
    std::string record;
    AppendU32(record, kChatLogFormat);
    AppendU32(record, static_cast<DWORD>(rest.size()));
    return record + rest;
}

std::string EncodeChatLogSeparator(const ChatLogHeader& entry, const DateTime& now)
{
    ChatLogHeader separator = entry;
    separator.font = DefaultChatFont();
    separator.font.color = kChatLogSeparatorColor;
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
    return EncodeChatLogRecord(separator,
                               std::string(kSeparatorLine) + "日期:" + date + "\n" + kSeparatorLine);
}

std::size_t ChatLogSeparatorTable::FindRow(const ChatLogHeader& entry) const
{
    const std::string_view identity = StoredName(entry.identity);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        // An entry with an identity never matches a row without one, so a peer first noted without
        // its identity gets a second row. An entry without an identity can match a row that has
        // one.
        const bool match = !identity.empty() ? row.identity == identity
                                             : row.loginName == StoredName(entry.loginName) &&
                                                   row.hostName == StoredName(entry.hostName) &&
                                                   row.address == entry.address;
        if (match) return i;
    }
    return m_rows.size();
}

bool ChatLogSeparatorTable::IsSeparatorDue(const ChatLogHeader& entry, const DateTime& now) const
{
    const std::size_t row = FindRow(entry);
    // A different day in either direction counts, so a clock set back also makes a separator due.
    return row == m_rows.size() || !SameDay(m_rows[row].day, now);
}

void ChatLogSeparatorTable::NoteSeparator(const ChatLogHeader& entry, const DateTime& now)
{
    if (const std::size_t row = FindRow(entry); row < m_rows.size()) {
        // Only the day changes; the row keeps the names and address it was first noted with.
        m_rows[row].day = now;
        return;
    }
    m_rows.push_back(Row{std::string(StoredName(entry.loginName)), std::string(StoredName(entry.hostName)),
                         entry.address, std::string(StoredName(entry.identity)), now});
}
