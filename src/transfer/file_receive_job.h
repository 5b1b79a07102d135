#pragma once
// The receive of one offered file or folder: the worker's steps read the bytes of a file, or the
// folder stream of a folder, into the save folder. Everything is made relative to descriptors of the
// save folder and of the folders entered, never following a link, and every name the peer gives is made
// one safe component first. Each file is written under a partial name (its name + ".tiq") and takes its
// own name only once every byte has arrived, never replacing an entry unless the user said so.
#include "net/source_ledger.h"
#include "platform/folder_descriptor.h"
#include "platform/sockets.h"
#include "platform/stream_io.h"
#include "platform/win_types.h"
#include "transfer/attached_file_list.h"
#include "transfer/folder_stream_header.h"
#include "transfer/free_space_reserve.h"
#include "transfer/receive_journal.h"
#include "transfer/transfer_wait.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Receive states: a file's bytes, complete, failed; a folder stream adds the others.
enum ReceiveState : int {
    kReceiveStart = 0,
    kReceiveHeader = 5,
    kReceiveFileData = 6,
    kReceiveFileDone = 7,
    kReceiveDone = 8,
    kReceiveFailed = 9,
};

// The suffix of a file whose bytes are still arriving.
inline constexpr const char* kPartialSuffix = ".tiq";

// Why a receive failed, for the window's message.
enum class ReceiveFault {
    kNone,
    kCannotCreate,  // "创建文件失败"
    kTooDeep,       // a folder nested deeper than a receive fills
    kCannotWrite,   // "文件不能写"
    kOverLimit,     // more files or bytes than the receive may take
    kDiskFull,      // "磁盘空间不足": the reserve of free space or of free entries would be used up
    kPeerClosed,    // the sender closed the connection before the item was whole
    // No byte came for a whole period of the minimum rate (or the idle limit).
    kTimedOut,
    // What followed an entry of a folder stream was no entry header that fits.
    kBadStream,
    // The program or the system had no descriptor left for a socket, folder or file.
    kNoDescriptors,
    // The sender sent less than the least a receive must bring in a while, or took longer than the
    // size of what it sends allows.
    kTooSlow,
    // The receive's slot was taken to make room for another sender's (ReceiveSlots).
    kPushedOut,
    // The receive brought less than the fair rate while others waited, and gave its slot up.
    kYielded,
};

// How long a receive may take, by the size of what it brings: a grace, and the announced bytes at a
// slow rate for a LAN. A sender that keeps just above the minimum rate still ends in time, so that no
// receive holds its slot and its claim for days.
struct ReceiveTimeBound {
    DWORD graceMs = 120000;
    std::uint64_t bytesPerSecond = 128 << 10;  // 0: no bound
};

// A host the user marked is bounded by its progress alone (the minimum rate): a buddy on a slow link
// is never cut while its bytes come. Every other class is bounded by the time its size allows too.
ReceiveTimeBound ReceiveTimeBoundFor(SourceClass sourceClass);

// The fault of a socket, folder or file that could not be opened or made, by its errno: kNoDescriptors
// when no descriptor was left, else otherwise.
ReceiveFault OpeningFault(int error, ReceiveFault otherwise);

// A name the peer gave that could not be used as it stood, and the name the item got instead.
struct RenamedItem {
    std::string offered;  // the peer's bytes, escaped for showing (EscapedNameText)
    std::string used;
};

// The least buffer of a receive, a plain writer's: a read takes what has arrived, so a fast sender's
// bytes cost a read and a write per few MiB. The most receives that run at once (32) hold 128 MiB at
// most, and only as fast senders fill their buffers.
inline constexpr int kLeastReceiveBuffer = 4 << 20;
// The buffer of a receive for the configured receive piece (RECVTRANSMAX_STR): whole pieces, together
// at least kLeastReceiveBuffer.
int ReceiveBufferFor(int piece);

struct FileReceiveJob {
    SOCKET socket = INVALID_SOCKET;
    SharedFileRecord offered;  // a copy of the offered item; its name may be one the user chose
    BOOL isFolder = FALSE;
    // The sender writes the names of its folder streams in UTF-8 (known from its entry, as its texts are).
    bool namesInUtf8 = false;
    std::string saveFolder;
    int bufferSize = kLeastReceiveBuffer;
    // Bounds of what the item may bring (0: none): entries (its files and folders), and bytes of all its
    // files together.
    std::uint64_t maxEntries = 0;
    std::uint64_t maxBytes = 0;
    // Asked before each entry a folder stream makes, with the size of a file (0 for a folder), when set;
    // FALSE ends the receive as over its bounds.
    std::function<bool(std::uint64_t size)> admitEntry;
    // The user chose to overwrite an existing file of the item's name; otherwise a finished file never
    // replaces an entry that exists.
    BOOL replaceExisting = FALSE;
    // Where the receive is recorded while it runs (none: not recorded).
    ReceiveJournal* journal = InstalledReceiveJournal();
    // Reads the free space of the save folder's file system (empty: the file system's own figures).
    std::function<bool(FileSystemSpace& space)> readSpace;
    // Where the bytes and the entry that the receive has admitted and not yet written are claimed, beside
    // those of every other receive (never null).
    FreeSpaceClaims* freeSpace = &SharedFreeSpaceClaims();
    std::uint64_t spaceClaim = 0;
    // The sender's class: only a marked sender's receive takes the free space kept for marked hosts.
    SourceClass sourceClass = SourceClass::kMarked;
    // A file's claim grows with what arrives, a step ahead of it, never by what the peer announces: the
    // announced size is only checked to fit. claimedTo is how far the open file's bytes are claimed.
    std::uint64_t claimStep = 4ull << 20;
    std::uint64_t claimedTo = 0;
    MinimumTransferRate minimumRate;
    ReceiveTimeBound timeBound;
    std::uint64_t announcedBytes = 0;  // the sizes the item and its entries announced so far
    // Opens the save folder when the receive starts (empty: opened from saveFolder's path).
    std::function<FolderDescriptor()> openSaveFolder;

    std::atomic<int> state{kReceiveStart};
    std::atomic<bool> running{false};
    ReceiveFault fault = ReceiveFault::kNone;

    // The item being written: the offered file, or the entry just announced in a folder stream.
    FolderEntryFields item;
    std::atomic<std::uint64_t> received{0};  // of the item (of its header while one is read)
    std::uint64_t written = 0;
    std::unique_ptr<char[]> buffer;
    std::size_t bufferBytes = 0;
    std::uint64_t arrived = 0;  // every byte read from the sender
    FileForReceiving file;
    std::string filePath;     // the path of the open file's final name, for messages
    std::string fileName;     // the open file's safe name
    std::string partialName;  // the name it has until every byte is in
    std::uint64_t spaceCheckedAt = 0;  // bytes of the open file written when free space was last read

    // Finished files of this item and their bytes, and the folders its stream made.
    std::atomic<std::uint64_t> itemBytes{0};
    std::atomic<DWORD> itemFiles{0};
    std::atomic<DWORD> itemFolders{0};
    // Bytes that arrived for files removed because they did not arrive whole (read once the worker ended).
    std::uint64_t partialBytes = 0;

    // The save folder, then each folder entered by the stream; leaving a folder pops it. Only the save
    // folder and the innermost are held open, so that a deep stream holds two descriptors; leaving a
    // folder opens its parent again from the save folder.
    struct OpenFolder {
        FolderDescriptor folder;
        std::string shownPath;  // for messages only
        std::string name;       // in its parent
    };
    std::vector<OpenFolder> folders;
    std::string topFolderName;  // the folder the stream made in the save folder
    std::uint64_t journalNumber = 0;

    // Folder stream reader.
    std::string header;
    int headerLength = 0;

    // Partial files left behind when a finished file could not take its name (the window says so).
    std::vector<std::string> renameFailures;
    // Items that did not get the name the peer gave: made safe, or numbered because it was taken (the
    // window says so).
    std::vector<RenamedItem> renamedItems;
};

// The sender closed the connection before the first byte of the item: it no longer serves the offer
// (withdrawn, or its program has ended since).
bool SenderRefusedItem(const FileReceiveJob& job);

// Prepares the job for the offered item (the user's chosen name included) into saveFolder.
void BeginReceive(FileReceiveJob& job, const SharedFileRecord& offered, const std::string& saveFolder);

// The worker: steps while data arrives until the item is complete, a step fails, running is cleared,
// the sender falls below the minimum rate, the time bound of the announced bytes passes, or
// timeoutSteps one-second waits pass without data;
// report(false) follows each such wait, report(true) ends it. A receive that did not end whole leaves
// no partial file and no empty folder; the complete files of a folder stay (itemFolders counts those
// that stay).
void ReceiveItem(FileReceiveJob& job, int timeoutSteps, const std::function<void(bool finished)>& report);
