/*
 * Turns the bytes of a chat log into values that tests can compare. ReadLoggedRecords loads the
 * whole file, checks the leading format number and cuts out one record after another by its stored
 * length, while a LogBytes cursor reads the fields in file order. LoggedTexts then reduces the
 * records to short strings, so a test can compare a whole log at once. Input that ends too early
 * becomes a test failure, and the records read before it are still returned.
 */
#pragma once
// Reads a chat-log file back into its records, for checking what the writer left.
#include "common/chat_font.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

struct LoggedRecord {
    std::string displayName, groupName, loginName, hostName, identity;
    DWORD address = 0;
    DWORD port = 0;
    bool defaultFont = false;
    ChatFont font{};  // only the colour when defaultFont
    std::string text;
};

class LogBytes {
public:
    explicit LogBytes(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool AtEnd() const { return m_at == m_bytes.size(); }
    DWORD U32()
    {
        DWORD value = 0;
        std::memcpy(&value, Take(4).data(), 4);
        return value;
    }
    std::string Take(std::size_t count)
    {
        // A length that asks for more than is left throws before m_at moves, and ReadLoggedRecords
        // reports it as a test failure.
        if (m_at + count > m_bytes.size()) throw std::out_of_range("record beyond the end of the file");
        m_at += count;
        return m_bytes.substr(m_at - count, count);
    }
    std::string Text() { return Take(U32()); }

private:
    std::string m_bytes;
    std::size_t m_at = 0;
};

// The records after the format number 1; the whole file must be whole records.
inline std::vector<LoggedRecord> ReadLoggedRecords(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    std::vector<LoggedRecord> records;
    LogBytes in(bytes);
    try {
        EXPECT_EQ(in.U32(), 1u);
        while (!in.AtEnd()) {
            EXPECT_EQ(in.U32(), 1u);
            const DWORD rest = in.U32();
            // The record gets a cursor of its own, so a wrong text length inside it cannot run on
            // into the next record.
            LogBytes record(in.Take(rest));
            LoggedRecord r;
            r.displayName = record.Text();
            r.groupName = record.Text();
            r.loginName = record.Text();
            r.hostName = record.Text();
            r.identity = record.Text();
            r.address = record.U32();
            r.port = record.U32();
            r.defaultFont = record.Take(1)[0] != 0;
            if (r.defaultFont) {
                r.font.color = record.U32();
            } else {
                std::memcpy(&r.font, record.Take(sizeof(ChatFont)).data(), sizeof(ChatFont));
            }
            r.text = record.Text();
            EXPECT_TRUE(record.AtEnd()) << "rest length covers more than the fields";
            records.push_back(r);
        }
    } catch (const std::out_of_range& error) {
        ADD_FAILURE() << error.what();
    }
    return records;
}

// The texts of the records, separators shown as "SEP <date>".
inline std::vector<std::string> LoggedTexts(const std::vector<LoggedRecord>& records)
{
    std::vector<std::string> texts;
    for (const LoggedRecord& r : records) {
        // A separator is known by its font flag, colour and dashes together; its date is the ten
        // characters after the first colon.
        const bool separator = r.defaultFont && r.font.color == 0xFF && r.text.starts_with("-----");
        texts.push_back(separator ? "SEP " + r.text.substr(r.text.find(':') + 1, 10) : r.text);
    }
    return texts;
}
