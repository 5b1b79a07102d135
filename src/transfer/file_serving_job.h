#pragma once
// One served file request: the raw bytes of a file from an offset, or the folder stream of a folder
// (or of a single file). The steps run on the job's own thread, one per writable socket; the window
// side reads the counters for progress and frees the job only after the thread has ended.
#include "net/tcp_connection.h"
#include "platform/file_system.h"
#include "platform/folder_tree_walk.h"
#include "platform/stream_io.h"
#include "transfer/file_share_manager.h"
#include "transfer/skipped_links.h"
#include "transfer/transfer_wait.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Job states: file data, then sent and acknowledged (8) or failed (9); the others belong to the
// folder stream.
enum ServingState : int {
    kServeStart = 0,
    kServeEnterFolder = 1,
    kServeFirstEntry = 2,
    kServeNextEntry = 3,
    kServeHeader = 5,
    kServeFileData = 6,
    kServeFileDone = 7,
    kServeDone = 8,
    kServeFailed = 9,
};

// Deepest folder nesting a stream follows.
constexpr int kMaxServedDepth = 130;

// Sending limits taken from the settings when the job starts.
struct ServingLimits {
    int transMax = 0x10000;      // bytes of one send call
    BOOL refuseChanged = FALSE;  // files changed after the offer are not sent
};

struct FileServingJob {
    std::unique_ptr<TcpConnection> connection;
    FileTransferRequest request;
    // Copies of the offered item's path and of its host: an offer may end while its job runs.
    std::string path;
    std::string served;  // the path it resolved to when offered, served without following a link
    WalkedItem walked;   // an item of the user's shares: served only where its walk reaches it again
    bool itemChanged = false;  // a share's item was moved, replaced or swapped for a link: refused
    bool noDescriptors = false;  // a folder of it could not be opened: no descriptor was left
    HeldDescriptor opened;     // the offered item as this fetch's one walk opened it
    HostId host;
    ServingLimits limits;
    BOOL isFolder = FALSE;
    std::string monitorKey;        // the transfer monitor's row of the file and host
    // A receiver that reads too slowly (or holds the connection after the last byte) is dropped, so
    // that slow readers cannot hold the serving connections for long.
    MinimumTransferRate minimumRate;
    bool tooSlow = false;  // the receiver fell below the minimum rate
    bool receiverClosed = false;  // a send failed because the receiver closed its end
    std::uint64_t offeredSize = 0;  // the offered item's size (a folder's: 0 when it was not counted)

    std::atomic<std::uint64_t> fileSize{0};
    std::atomic<std::uint64_t> sent{0};       // of the current file; starts at the requested offset
    std::atomic<std::uint64_t> doneBytes{0};  // of the closed files
    std::atomic<DWORD> filesDone{0};
    std::atomic<int> state{kServeStart};
    std::atomic<bool> running{false};
    std::atomic<bool> stoppedByUser{false};  // the sender withdrew the offer while it ran
    std::atomic<bool> stoppedByReceiver{false};  // the receiver stopped it and released the offer
    std::atomic<bool> pushedOut{false};  // its connection was let go for a host of a higher class
    std::thread thread;

    FileForSending current;

    // Folder stream position: the open folders, each with its listing. Links that lead out of the
    // served folder are passed over and collected for the sender's notice.
    FolderTreeWalk walk;
    SkippedLinks skippedLinks;
    FileFindData entry;   // the item whose header is being sent
    int afterHeader = 0;  // state that follows the header
    std::string header;
    std::size_t headerSent = 0;
    std::uint64_t headerBytes = 0;  // of every header sent, for the minimum rate
};

// The offered item opened for reading without following a link: -1 when it cannot be opened, a link
// has been swapped in on its path, or (an item of the shares) another item lies at the end of its walk,
// which sets itemChanged. The item is walked to once a fetch; later calls return copies of that
// descriptor.
int OpenServedItem(FileServingJob& job);
// The offered item's own entry under its offered name, read from OpenServedItem; FALSE when that fails.
BOOL ReadServedItem(FileServingJob& job, FileFindData& entry);
// Opens the offered file for sending from job.sent, without following a link; FALSE when it cannot be
// read or the offset lies past its end.
BOOL OpenFileForSending(FileServingJob& job);
// Closes the current file and counts it.
void CloseSentFile(FileServingJob& job);
// One step of each kind; FALSE ends the job as failed.
BOOL SendFileStep(FileServingJob& job);
BOOL SendFolderStep(FileServingJob& job);

// The worker: steps while the socket is writable, then waits for the receiver to close the connection,
// which is success. It stops when running is cleared, on failure, after timeoutSteps one-second waits
// in a row without the socket becoming ready, or (tooSlow) when a period of the minimum rate moved
// fewer bytes than it must. report(false) comes at most once a second while it runs
// (the connection's last tick is its time), report(true) ends it.
void ServeFile(FileServingJob& job, int timeoutSteps, const std::function<void(bool finished)>& report);

// The progress of a served transfer: the bytes done and the total (0 for a folder of unknown size).
struct ServingProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    DWORD files = 0;
};
ServingProgress ServingProgressOf(const FileServingJob& job);
