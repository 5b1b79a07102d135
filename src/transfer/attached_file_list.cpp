/*
 * Turns the files a message offers into the text that travels with it, and such a text back into
 * records. Encoding numbers the files, gives each a fresh id and stops when the room runs low; the
 * trimming step runs the same encoder only to learn how many files fit. Decoding cuts the text at
 * its end marks and each piece at its colons, keeping what it read before the first bad entry. The
 * id counter is the one state that lasts between calls.
 */
#include "transfer/attached_file_list.h"

#include "common/hex_text.h"
#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kEntryEnd = 0x07;
// Room that must remain before another entry is begun. A 259-byte name doubles to 518 bytes at
// worst and the other fields add well under 100, so one more entry fits.
constexpr int kEntryMargin = 1024;
constexpr DWORD kFileIdLimit = 0x7fffffff;

DWORD g_fileIdCounter = 0;

// "0" and the low word when the high word is 0, else the high word and the low word in 8 digits.
std::string SizeField(std::uint64_t size)
{
    char text[32];
    const auto high = static_cast<unsigned>(size >> 32);
    const auto low = static_cast<unsigned>(size & 0xffffffffu);
    // 26 gives "01a"; 0x100000005 gives "1" and "00000005", where the padding keeps the zeros of
    // the low word.
    if (high == 0)
        std::snprintf(text, sizeof text, "0%x", low);
    else
        std::snprintf(text, sizeof text, "%x%08x", high, low);
    return text;
}

// One entry of a list text, cut into its fields; FALSE when decoding must end here.
BOOL DecodeEntry(std::string entry, std::unique_ptr<SharedFileRecord>& file)
{
    CollapseDoubleColons(entry);
    char* context = nullptr;
    const char* index = TokenizeString(entry.data(), ':', &context);
    if (index == nullptr) return FALSE;
    const char* name = TokenizeString(nullptr, ':', &context);
    // However long, the name is kept: the receiver makes it one safe component and shortens it.
    if (name == nullptr) return FALSE;
    const char* size = TokenizeString(nullptr, ':', &context);
    if (size == nullptr) return FALSE;
    const char* mtime = TokenizeString(nullptr, ':', &context);
    if (mtime == nullptr) return FALSE;
    // The attributes may be absent, and the item then counts as a plain file; a missing earlier
    // field ends the decoding.
    const char* attributes = TokenizeString(nullptr, ':', &context);

    file = std::make_unique<SharedFileRecord>();
    file->index = std::atoi(index);
    file->path = name;
    std::replace(file->path.begin(), file->path.end(), '?', '_');
    file->size = static_cast<std::uint64_t>(HexToInt64(size));
    file->mtime = static_cast<DWORD>(std::strtoul(mtime, nullptr, 16));
    file->attributes =
        attributes != nullptr ? static_cast<DWORD>(std::strtoul(attributes, nullptr, 16)) : kItemFile;
    // Kinds other than files and folders are another client's; the entry is passed over.
    if (ItemKind(file->attributes) != kItemFile && ItemKind(file->attributes) != kItemFolder) file.reset();
    return TRUE;
}

}  // namespace

DWORD ItemFlagsOf(DWORD fileAttributes)
{
    // The low byte stays 0: the caller adds the kind of item.
    return ((fileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? kItemReadOnly : 0) |
           ((fileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 ? kItemHidden : 0);
}

std::string NameField(const std::string& name)
{
    return ReplaceAll(name, ":", "::");
}

void ConstructFileEntries(FileEntry* entries, int count)
{
    for (int i = 0; i < count; ++i)
        entries[i] = FileEntry{};
}

DWORD NextFileId(DWORD counter)
{
    const DWORD next = counter + 1;
    // 0x7ffffffd is followed by 0x7ffffffe, and that by 0.
    return next >= kFileIdLimit ? 0 : next;
}

int EncodeAttachedFileList(FileShareRecord* record, std::string& out, int room)
{
    out.clear();
    const int count = static_cast<int>(record->files.size());
    for (int i = 0; i < count; ++i) {
        SharedFileRecord& file = *record->files[i];
        file.index = i;
        g_fileIdCounter = NextFileId(g_fileIdCounter);
        file.fileId = g_fileIdCounter;
        char name[MAX_PATH];
        GetPathDisplayName(file.path.c_str(), name);
        char fields[96];
        std::snprintf(fields, sizeof fields, ":%s:%x:%x:", SizeField(file.size).c_str(),
                      static_cast<unsigned>(file.mtime), static_cast<unsigned>(file.attributes));
        out += std::to_string(i) + ":" + NameField(name) + fields;
        out += kEntryEnd;
        // Tested after the entry is in, so even a tiny room gets one entry. With a room of 2000 it
        // stops once the text is longer than 976 bytes.
        if (static_cast<int>(out.size()) + kEntryMargin > room) return i + 1;
    }
    return 0;
}

int KeepListedFiles(FileShareRecord* record, int room)
{
    std::string list;
    const int listed = EncodeAttachedFileList(record, list, room);
    // The dropped records are freed here, so pointers to them must not be used afterwards. The
    // encoding above has also renumbered the files and used up ids.
    if (listed > 0) record->files.resize(static_cast<std::size_t>(listed));
    return static_cast<int>(record->files.size());
}

std::unique_ptr<FileShareRecord> DecodeAttachedFileList(const std::string& text)
{
    auto record = std::make_unique<FileShareRecord>();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(kEntryEnd, start);
        // The last entry may lack its end mark; start then lands past the text and the loop ends.
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            std::unique_ptr<SharedFileRecord> file;
            // FALSE stops the parse but keeps the files read so far, while TRUE with a null file
            // skips one entry and goes on.
            if (!DecodeEntry(text.substr(start, end - start), file)) break;
            if (file != nullptr) record->files.push_back(std::move(file));
        }
        start = end + 1;
    }
    if (record->files.empty()) return nullptr;
    return record;
}

BOOL RemoveSharedFile(FileShareRecord* record, int index)
{
    if (index < 0 || index >= static_cast<int>(record->files.size())) return FALSE;
    // Later files move down one position but keep their index field, so the two differ until the
    // list is encoded again.
    record->files.erase(record->files.begin() + index);
    return TRUE;
}

int FindSharedFileIndex(const FileShareRecord* record, const SharedFileRecord* file)
{
    for (std::size_t i = 0; i < record->files.size(); ++i) {
        // Compared by address, so two records of the same path stay distinct.
        if (record->files[i].get() == file) return static_cast<int>(i);
    }
    return -1;
}
