#pragma once
// The files and folders a message offers, and their text form in the message's extension: one entry
// "index:name:size:mtime:attributes:" per file, each ended by BEL.
#include "platform/walked_item.h"
#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct BuddyRecord;

// Low byte of the attributes: the kind of item; the high bits are its flags.
constexpr DWORD kItemFile = 1;
constexpr DWORD kItemFolder = 2;
constexpr DWORD kItemReturn = 3;  // the end of a folder in a folder stream
constexpr DWORD kItemReadOnly = 0x100;
constexpr DWORD kItemHidden = 0x1000;
constexpr DWORD kItemSystem = 0x8000;

constexpr DWORD ItemKind(DWORD attributes)
{
    return attributes & 0xff;
}

// The item flags of a file's own attributes (platform/file_system.h): read-only and hidden.
DWORD ItemFlagsOf(DWORD fileAttributes);
// A name as a field of the colon-separated texts: each ':' doubled, which readers take for a character
// of the name.
std::string NameField(const std::string& name);

// One offered file or folder.
struct SharedFileRecord {
    int index = 0;     // position in its list; what the list text carries and a request names
    std::string path;  // sender: the full path; receiver: the file name
    // Sender: the path the item resolved to when it was offered (links the user offered it by followed);
    // it is served from there without following a link, so that nothing swapped in since is served.
    std::string served;
    // Sender, an item of the user's shares a peer asked for: the walk to it and what it reached. It is
    // served only when walking it again reaches that same item (served is unused then).
    WalkedItem walked;
    DWORD attributes = 0;
    std::uint64_t size = 0;  // a folder: the total of its files when it could be counted, else 0
    DWORD mtime = 0;         // last write, seconds since 1970 UTC
    BOOL selected = FALSE;   // receiver: chosen for receiving
    DWORD fileId = 0;        // the global file id given when the list text was written
};

// All offered files of one message. The hosts and their status table are the sender's (the file-share
// manager's); a decoded list has none.
struct FileShareRecord {
    DWORD packetNo = 0;
    std::vector<BuddyRecord*> hosts;
    std::vector<BYTE> status;  // hosts x files, one row per host: the kFile... states below
    std::vector<std::unique_ptr<SharedFileRecord>> files;
    std::int64_t sendTime = 0;  // seconds since 1970 UTC at which the destinations were set
    // An offer made for a peer's download request: the asker's address and the tick it was made at.
    DWORD askerAddress = 0;
    DWORD requestedTick = 0;
};

// Per-host status of a file. A failed one (its transfer broke off, or the message that offered it was
// not confirmed) may still be fetched, as a waiting one.
constexpr BYTE kFileWaiting = 0;
constexpr BYTE kFileReceiving = 1;
constexpr BYTE kFileReceived = 2;
constexpr BYTE kFileFailed = 3;

// One row of a file list control.
struct FileEntry {
    DWORD ticked = 0;
    int status = 0;  // in a chat window: 3 waiting, 4 being received, 5 received
    DWORD isFile = 0;
    char name[260] = {};
    char path[260] = {};
    std::uint64_t size = 0;
    SharedFileRecord* record = nullptr;  // a received offer's file that the row stands for
    DWORD id = 0;                        // the global file id of an offered file, or a share id
    std::int64_t time = 0;               // when the offer arrived, local seconds
    int offerNumber = 0;                 // 1 for the current offer, k + 1 for the k-th behind it
    DWORD further[4] = {};
};

// Zeroes every entry (names and paths empty).
void ConstructFileEntries(FileEntry* entries, int count);

// The id that follows counter: ids run 1 .. 0x7ffffffe, then 0 again.
DWORD NextFileId(DWORD counter);

// Writes the list text of record into out, giving every file its index and a new global file id.
// Stops after an entry once less than 1024 bytes of room remain. Returns 0 when every file was written
// (also for none), else the number written.
int EncodeAttachedFileList(FileShareRecord* record, std::string& out, int room);
// Drops the files of the record that its list in that room leaves out, so that an offer holds only
// what it lists; the files kept.
int KeepListedFiles(FileShareRecord* record, int room);
// Parses a list text; null when no file could be read. Names are the peer's as they stand (a "?" read as
// "_"), to be checked before use. The result's packet number is 0.
std::unique_ptr<FileShareRecord> DecodeAttachedFileList(const std::string& text);

// Frees the file at position index and closes the gap; FALSE when there is none.
BOOL RemoveSharedFile(FileShareRecord* record, int index);
// The position of that record in the list, or -1.
int FindSharedFileIndex(const FileShareRecord* record, const SharedFileRecord* file);
