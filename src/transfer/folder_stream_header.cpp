/*
 * Converts one entry of a folder stream to and from its text header: length, name, size and
 * attributes, then times as key=value pairs, with numbers in hexadecimal and colons between
 * fields. The writer fills in the length last, because it covers the whole header including
 * itself. The reader skips pairs whose key it does not know.
 */
#include "transfer/folder_stream_header.h"

#include "common/hex_text.h"
#include "common/string_helpers.h"
#include "transfer/attached_file_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kLastWriteKey = 0x14;
constexpr DWORD kCreationKey = 0x16;

}  // namespace

std::string FormatFolderEntryHeader(const FolderEntryFields& entry)
{
    const auto mtime = static_cast<unsigned>(entry.lastWriteTime);
    const auto ctime = static_cast<unsigned>(entry.creationTime);
    const auto attributes = static_cast<unsigned>(entry.attributes);
    char fields[128];
    std::string header = "0000:";
    if (ItemKind(entry.attributes) != kItemReturn) {
        // The size is printed in two halves, the lower padded to eight digits: 0x123456789 gives
        // "1" and "23456789".
        std::snprintf(fields, sizeof fields, ":%x%08x:%x:%x=%x:%x=%x:", static_cast<unsigned>(entry.size >> 32),
                      static_cast<unsigned>(entry.size & 0xffffffffu), attributes, kLastWriteKey, mtime,
                      kCreationKey, ctime);
        header += NameField(entry.name);
    } else if (mtime != 0) {
        std::snprintf(fields, sizeof fields, ":0:%x:%x=%x:%x=%x:", attributes, kLastWriteKey, mtime, kCreationKey,
                      ctime);
        header += ".";
    } else {
        std::snprintf(fields, sizeof fields, ":0:%x:", attributes);
        header += ".";
    }
    header += fields;
    char length[8];
    std::snprintf(length, sizeof length, "%04x", static_cast<unsigned>(header.size()));
    // The placeholder is as wide as the length, so the size stays right: "0000:.:0:3:" has 11
    // characters and becomes "000b:.:0:3:".
    header.replace(0, 4, length);
    return header;
}

BOOL ParseFolderEntryHeader(const std::string& header, FolderEntryFields* entry)
{
    std::string text = header;
    CollapseDoubleColons(text);
    char* context = nullptr;
    const char* length = TokenizeString(text.data(), ':', &context);
    const char* name = length != nullptr ? TokenizeString(nullptr, ':', &context) : nullptr;
    const char* size = name != nullptr ? TokenizeString(nullptr, ':', &context) : nullptr;
    const char* attributes = size != nullptr ? TokenizeString(nullptr, ':', &context) : nullptr;
    // With fewer than four fields the caller's entry is left untouched. The length must be present
    // but is not compared with the text.
    if (attributes == nullptr) return FALSE;
    *entry = FolderEntryFields{};
    entry->name = name;
    // A question mark is stored as an underscore, so the name can differ from the text received.
    std::replace(entry->name.begin(), entry->name.end(), '?', '_');
    entry->size = static_cast<std::uint64_t>(HexToInt64(size));
    entry->attributes = static_cast<DWORD>(std::strtoul(attributes, nullptr, 16));
    while (const char* field = TokenizeString(nullptr, ':', &context)) {
        const char* equals = std::strchr(field, '=');
        if (equals == nullptr) continue;
        // Conversion stops at the equals sign: "14=5f" gives key 0x14 and value 95.
        const auto key = std::strtoul(field, nullptr, 16);
        const auto value = static_cast<std::int64_t>(std::strtoul(equals + 1, nullptr, 16));
        if (key == kLastWriteKey) entry->lastWriteTime = value;
        if (key == kCreationKey) entry->creationTime = value;
    }
    return TRUE;
}
