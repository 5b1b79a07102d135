#pragma once
// The header that precedes every item of a folder stream:
// "llll:name:size:attributes:14=mtime:16=ctime:", where llll is the header's whole length in four hex
// digits. A return entry (name ".") ends each folder.
#include "platform/win_types.h"

#include <cstdint>
#include <string>

// Longest header a reader accepts, the length prefix included.
constexpr int kMaxFolderHeaderLength = 1022;

struct FolderEntryFields {
    std::string name;
    std::uint64_t size = 0;
    DWORD attributes = 0;
    std::int64_t lastWriteTime = 0;  // seconds since 1970 UTC; 0 when unknown
    std::int64_t creationTime = 0;
};

// The header of an item, or of a return entry (whose name and size are not written).
std::string FormatFolderEntryHeader(const FolderEntryFields& entry);
// Parses a whole header text; FALSE when a field is missing. Every "?" of the name becomes "_"; the name
// is as long as the header lets it be (the receiver shortens it).
BOOL ParseFolderEntryHeader(const std::string& header, FolderEntryFields* entry);
