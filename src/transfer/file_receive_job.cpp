#include "transfer/file_receive_job.h"

#include "common/path_helpers.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "transfer/free_space_reserve.h"
#include "transfer/receive_leftovers.h"
#include "transfer/received_name.h"
#include "transfer/transfer_wait.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr int kLengthPrefixBytes = 8;
// File times a peer gives are kept from 1980 on (no file system a peer writes from has older ones) up
// to a day past our clock; others, like 1901 or 2106, are garbage, and the item keeps its receive time.
constexpr std::int64_t kEarliestFileTime = 315532800;
constexpr std::int64_t kLatestFileTimeAhead = 86400;
// How many "name(n)" a clash may try before the item fails; "(9999)" still fits a checked name.
constexpr int kMaxNumberedNames = 9999;
// Bytes written between two looks at the free space.
constexpr std::uint64_t kSpaceCheckInterval = 4ull << 20;
// Each entry of a folder stream adds the time of a block to what the receive may take, so that a
// folder of many small files is not bounded by its bytes alone.
constexpr std::uint64_t kEntryTimeBytes = 4096;

bool InFolderStream(const FileReceiveJob& job)
{
    return job.isFolder != FALSE;
}

FileReceiveJob::OpenFolder& CurrentFolder(FileReceiveJob& job)
{
    return job.folders.back();
}

// "title(n).ext", as the window names a copy; n == 0 gives the name itself.
std::string NumberedName(const std::string& name, int n)
{
    if (n == 0) return name;
    const std::string extension = GetPathExtension(name);
    std::string numbered = GetPathTitle(name) + "(" + std::to_string(n) + ")";
    if (!extension.empty()) numbered += "." + extension;
    return numbered;
}

// Tries make(name), make(name(1)), ... while the name is taken; the name made, or empty.
template <typename Make>
std::string MakeUnderFreeName(const std::string& name, const std::string& suffix, Make make)
{
    for (int n = 0; n <= kMaxNumberedNames; ++n) {
        const std::string candidate = NumberedName(name, n) + suffix;
        if (make(candidate)) return candidate;
        if (errno != EEXIST) break;
    }
    return {};
}

void NoteRenamed(FileReceiveJob& job, const std::string& peerName, const std::string& used)
{
    if (used != peerName) job.renamedItems.push_back({EscapedNameText(peerName), used});
}

std::uint64_t SumBytes(std::uint64_t a, std::uint64_t b)
{
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// Whether the receive has taken longer than the bytes announced so far allow.
bool OverTimeBound(const FileReceiveJob& job, DWORD elapsedMs)
{
    const ReceiveTimeBound& bound = job.timeBound;
    if (bound.bytesPerSecond == 0) return false;
    const std::uint64_t allowedMs =
        SumBytes(bound.graceMs, job.announcedBytes / bound.bytesPerSecond * 1000 +
                                    job.announcedBytes % bound.bytesPerSecond * 1000 / bound.bytesPerSecond);
    return elapsedMs > allowedMs;
}

// Whether the receive keeps the minimum rate and the time its announced bytes allow; the fault when not.
bool KeepsBounds(FileReceiveJob& job, MinimumRate& rate, DWORD started)
{
    if (!rate.Keeps(job.arrived, GetTickCount())) {
        job.fault = rate.Silent(job.arrived) ? ReceiveFault::kTimedOut : ReceiveFault::kTooSlow;
        return false;
    }
    if (!OverTimeBound(job, GetTickCount() - started)) return true;
    job.fault = ReceiveFault::kTooSlow;
    return false;
}

bool UsableFileTime(std::int64_t time)
{
    return time >= kEarliestFileTime && time <= static_cast<std::int64_t>(std::time(nullptr)) + kLatestFileTimeAhead;
}

// Claims more for the entry being written when, beside what every running receive may still write, it
// leaves the reserves of the save folder's file system free; FALSE, with kDiskFull, otherwise. Claiming
// nothing checks that the claims still fit (another program may have written since).
FreeSpaceClaims::SpaceReader SpaceReaderOf(FileReceiveJob& job)
{
    return [&job](FileSystemSpace& space) {
        return job.readSpace ? job.readSpace(space) : job.folders.front().folder.ReadSpace(space);
    };
}

bool ClaimRoomFor(FileReceiveJob& job, SpaceClaim more)
{
    if (job.freeSpace->Take(job.spaceClaim, SpaceReaderOf(job), more, job.sourceClass)) return true;
    job.fault = ReceiveFault::kDiskFull;
    return false;
}

// The bytes claimed at a time: a step, and at least what one write may bring.
std::uint64_t ClaimStep(const FileReceiveJob& job)
{
    return std::max<std::uint64_t>(job.claimStep, job.bufferBytes);
}

// A new file of size bytes: the whole must fit beside the others' claims now, but only its entry and
// its first step are claimed, so that an announced size holds no room that others need.
bool ClaimFileStart(FileReceiveJob& job, std::uint64_t size)
{
    if (!job.freeSpace->Fits(SpaceReaderOf(job), {size, 1}, job.sourceClass)) {
        job.fault = ReceiveFault::kDiskFull;
        return false;
    }
    job.claimedTo = std::min(size, ClaimStep(job));
    return ClaimRoomFor(job, {job.claimedTo, 1});
}

// Before the bytes after written arrive: the claim reaches a step past them.
bool ClaimAhead(FileReceiveJob& job, std::uint64_t written)
{
    if (job.claimedTo >= job.item.size || written + job.bufferBytes <= job.claimedTo) return true;
    const std::uint64_t step = std::min(ClaimStep(job), job.item.size - job.claimedTo);
    if (!ClaimRoomFor(job, {step, 0})) return false;
    job.claimedTo += step;
    return true;
}

// Reads up to count bytes from the sender, waiting for the first of them at most a step: what
// ReceiveBytes gives.
int ReceiveFromSender(FileReceiveJob& job, char* into, int count)
{
    const int got = ReceiveBytes(job.socket, into, count);
    if (got > 0) job.arrived += static_cast<std::uint64_t>(got);
    return got;
}

// The connection ended (closed or broken) before the item was whole: the sender stopped or went. A step
// that brought nothing is no end (ReceiveItem counts the quiet second).
BOOL EndedUnlessQuiet(FileReceiveJob& job, int got)
{
    if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return TRUE;
    job.fault = ReceiveFault::kPeerClosed;
    return FALSE;
}

// The bytes after an entry are no entry header that fits where the stream stands.
BOOL BadStream(FileReceiveJob& job)
{
    job.fault = ReceiveFault::kBadStream;
    return FALSE;
}

// Reads more of a folder entry's header; FALSE on a closed connection, an error or a bad length.
BOOL ReadHeaderPart(FileReceiveJob& job, bool* complete)
{
    *complete = false;
    const int have = static_cast<int>(job.header.size());
    const int wanted = job.headerLength == 0 ? kLengthPrefixBytes : job.headerLength;
    char part[kMaxFolderHeaderLength + 1];
    const int got = ReceiveFromSender(job, part, wanted - have);
    if (got <= 0) return EndedUnlessQuiet(job, got);
    job.header.append(part, static_cast<std::size_t>(got));
    if (static_cast<int>(job.header.size()) < wanted) return TRUE;
    if (job.headerLength == 0) {
        const long length = std::strtol(job.header.c_str(), nullptr, 16);
        if (length < kLengthPrefixBytes || length > kMaxFolderHeaderLength) return BadStream(job);
        job.headerLength = static_cast<int>(length);
        if (job.headerLength > kLengthPrefixBytes) return TRUE;
    }
    *complete = true;
    return TRUE;
}

BOOL OpenSaveFolder(FileReceiveJob& job)
{
    job.folders.clear();
    FolderDescriptor save =
        job.openSaveFolder ? job.openSaveFolder() : FolderDescriptor::OpenPath(job.saveFolder);
    if (!save.IsOpen()) {
        job.fault = OpeningFault(errno, ReceiveFault::kCannotCreate);
        return FALSE;
    }
    job.folders.push_back({std::move(save), job.saveFolder, {}});
    return TRUE;
}

// FALSE when one more entry (a file of that size, or a folder) would pass the job's bounds.
bool WithinLimits(FileReceiveJob& job, std::uint64_t size)
{
    const std::uint64_t entries = job.itemFiles + job.itemFolders;
    const bool fits = (job.maxEntries == 0 || entries < job.maxEntries) &&
                      (job.maxBytes == 0 || (job.itemBytes <= job.maxBytes && size <= job.maxBytes - job.itemBytes)) &&
                      (!job.admitEntry || job.admitEntry(size));
    if (!fits) job.fault = ReceiveFault::kOverLimit;
    return fits;
}

// Makes a new folder for the stream's folder entry (the offered name for the top one) and enters it;
// an entry of that name, a folder or a link, is never entered: the first free "name(n)" is made. The
// folder counts against the bounds and the reserves like a file.
BOOL EnterFolder(FileReceiveJob& job)
{
    const bool top = job.folders.size() == 1;
    if (job.folders.size() > kMaxReceivedFolderDepth) {
        job.fault = ReceiveFault::kTooDeep;
        return FALSE;
    }
    if (!WithinLimits(job, 0) || !ClaimRoomFor(job, {0, 1})) return FALSE;
    const std::string peerName = top ? job.offered.path : job.item.name;
    FileReceiveJob::OpenFolder& parent = CurrentFolder(job);
    const std::string name = MakeUnderFreeName(CheckReceivedName(peerName).name, "", [&](const std::string& n) {
        return parent.folder.MakeFolder(n);
    });
    const int reason = errno;
    job.freeSpace->Release(job.spaceClaim);
    FolderDescriptor entered = name.empty() ? FolderDescriptor() : parent.folder.Enter(name);
    if (!entered.IsOpen()) {
        job.fault = name.empty() && (reason == ENOSPC || reason == EDQUOT)
                        ? ReceiveFault::kDiskFull
                        : OpeningFault(name.empty() ? reason : errno, ReceiveFault::kCannotCreate);
        return FALSE;
    }
    job.itemFolders += 1;
    NoteRenamed(job, peerName, name);
    if (top) job.topFolderName = name;
    if (top && job.journal != nullptr)
        job.journalNumber = job.journal->Add({job.saveFolder, name, JournalItem::kStreamFolder});
    std::string shownPath = JoinPathText(parent.shownPath, name);
    if (!top) parent.folder = FolderDescriptor();
    job.folders.push_back({std::move(entered), std::move(shownPath), name});
    return TRUE;
}

// Opens the innermost folder again after a deeper one was left: entered from the save folder by the
// names the stream made, never following a link. FALSE when one of them is gone or was replaced.
bool ReopenCurrentFolder(FileReceiveJob& job)
{
    FolderDescriptor walked;
    for (std::size_t depth = 1; depth < job.folders.size(); ++depth) {
        const FolderDescriptor& from = depth == 1 ? job.folders.front().folder : walked;
        FolderDescriptor next = from.Enter(job.folders[depth].name);
        if (!next.IsOpen()) return false;
        walked = std::move(next);
    }
    job.folders.back().folder = std::move(walked);
    return true;
}

BOOL LeaveFolder(FileReceiveJob& job)
{
    if (job.folders.size() < 2) return BadStream(job);  // a return entry with no folder to end
    const FolderDescriptor& folder = CurrentFolder(job).folder;
    if (UsableFileTime(job.item.lastWriteTime)) folder.SetLastWriteTime(job.item.lastWriteTime);
    if ((job.item.attributes & kItemReadOnly) != 0) folder.MakeReadOnly();
    job.folders.pop_back();
    if (job.folders.size() == 1) job.state = kReceiveDone;
    if (job.folders.back().folder.IsOpen() || ReopenCurrentFolder(job)) return TRUE;
    job.fault = ReceiveFault::kCannotCreate;
    return FALSE;
}

// Creates the partial file of the item in the current folder under the first free partial name, so that
// an entry there (a peer's own "x.tiq", a link) stays as it is.
BOOL CreateReceiveFile(FileReceiveJob& job)
{
    const FileReceiveJob::OpenFolder& folder = CurrentFolder(job);
    job.fileName = CheckReceivedName(job.item.name).name;
    const bool journaled = !InFolderStream(job) && job.journal != nullptr;
    job.partialName = MakeUnderFreeName(job.fileName, kPartialSuffix, [&](const std::string& n) {
        FolderEntryKind kind;
        if (folder.folder.KindOf(n, kind)) {
            errno = EEXIST;
            return false;
        }
        // Recorded before it exists, so that a kill at any moment leaves no partial file unrecorded.
        if (journaled) job.journalNumber = job.journal->Add({job.saveFolder, n, JournalItem::kPartialFile});
        if (job.file.Create(folder.folder, n)) return true;
        const int reason = errno;
        if (journaled) job.journal->Remove(job.journalNumber);
        job.journalNumber = 0;
        errno = reason;
        return false;
    });
    const int reason = errno;
    job.filePath = JoinPathText(folder.shownPath, job.fileName);
    job.spaceCheckedAt = 0;
    if (job.partialName.empty()) {
        job.fault = OpeningFault(reason, ReceiveFault::kCannotCreate);
        return FALSE;
    }
    job.freeSpace->Spend(job.spaceClaim, {0, 1});
    return TRUE;
}

// Gives the finished partial file its name without replacing an entry: the user's word to overwrite
// replaces the offered file's namesake, any other clash takes the first free "title(n).ext".
void NameFinishedFile(FileReceiveJob& job)
{
    FileReceiveJob::OpenFolder& folder = CurrentFolder(job);
    const FolderDescriptor& descriptor = folder.folder;
    const bool replace = job.replaceExisting && !InFolderStream(job);
    std::string name = job.fileName;
    if (!descriptor.RenameWithoutReplacing(job.partialName, name)) {
        const bool taken = errno == EEXIST;
        if (!(taken && replace && descriptor.RenameReplacing(job.partialName, name))) {
            name = taken ? MakeUnderFreeName(job.fileName, "", [&](const std::string& n) {
                return descriptor.RenameWithoutReplacing(job.partialName, n);
            })
                         : std::string();
        }
    }
    if (name.empty()) {
        job.renameFailures.push_back(JoinPathText(folder.shownPath, job.partialName));
        return;
    }
    NoteRenamed(job, job.item.name, name);
    job.filePath = JoinPathText(folder.shownPath, name);
}

// Closes the open file: a complete one gets its times, its flags and its own name; an incomplete one,
// or one whose bytes could not be kept, is removed. FALSE when the file's bytes were lost.
BOOL FinishReceivedFile(FileReceiveJob& job, BOOL complete)
{
    if (!job.file.IsOpen()) return TRUE;
    if (complete) {
        if (UsableFileTime(job.item.lastWriteTime)) job.file.SetLastWriteTime(job.item.lastWriteTime);
        if ((job.item.attributes & kItemReadOnly) != 0) job.file.MakeReadOnly();
    }
    const bool kept = job.file.Close();
    job.freeSpace->Release(job.spaceClaim);
    const std::uint64_t received = job.received;
    job.received = 0;
    job.written = 0;
    if (complete && kept) {
        // Only files that stay count against the receive's bounds; a removed partial file takes no room.
        job.itemBytes += received;
        job.itemFiles += 1;
        NameFinishedFile(job);
        return TRUE;
    }
    CurrentFolder(job).folder.RemoveFile(job.partialName);
    job.partialBytes += received;
    if (complete) job.fault = ReceiveFault::kCannotWrite;
    return complete ? FALSE : TRUE;
}

BOOL WriteReceived(FileReceiveJob& job, std::uint64_t now)
{
    if (!job.file.Write(job.buffer.get(), static_cast<std::size_t>(now - job.written))) {
        job.fault = errno == ENOSPC || errno == EDQUOT ? ReceiveFault::kDiskFull : ReceiveFault::kCannotWrite;
        return FALSE;
    }
    job.freeSpace->Spend(job.spaceClaim, {now - job.written, 0});
    job.written = now;
    if (!ClaimAhead(job, now)) return FALSE;
    if (now - job.spaceCheckedAt < kSpaceCheckInterval) return TRUE;
    job.spaceCheckedAt = now;
    return ClaimRoomFor(job, {}) ? TRUE : FALSE;
}

BOOL ReceiveFileStep(FileReceiveJob& job)
{
    const std::uint64_t received = job.received;
    const auto wanted = static_cast<int>(std::min<std::uint64_t>(job.item.size - received, job.bufferBytes));
    const int got = ReceiveFromSender(job, job.buffer.get(), wanted);
    if (got <= 0) return EndedUnlessQuiet(job, got);
    if (!job.file.IsOpen() && !CreateReceiveFile(job)) return FALSE;
    // What a read brought is written at once, while it is still in the processor's cache: a read takes
    // what has arrived, the more the faster the sender.
    const std::uint64_t now = received + static_cast<std::uint64_t>(got);
    if (!WriteReceived(job, now)) return FALSE;
    job.received = now;
    if (now == job.item.size) job.state = InFolderStream(job) ? kReceiveFileDone : kReceiveDone;
    return TRUE;
}

BOOL TakeEntry(FileReceiveJob& job)
{
    switch (ItemKind(job.item.attributes)) {
        case kItemFolder:
            job.announcedBytes = SumBytes(job.announcedBytes, kEntryTimeBytes);
            job.state = kReceiveHeader;
            return EnterFolder(job);
        case kItemReturn:
            return LeaveFolder(job);
        default:
            if (job.folders.size() < 2) return BadStream(job);  // a stream starts with its folder
            job.announcedBytes = SumBytes(job.announcedBytes, SumBytes(kEntryTimeBytes, job.item.size));
            if (!WithinLimits(job, job.item.size) || !ClaimFileStart(job, job.item.size)) return FALSE;
            job.received = 0;
            job.written = 0;
            if (job.item.size == 0) {
                // An empty file that cannot be created is passed over.
                if (CreateReceiveFile(job)) FinishReceivedFile(job, TRUE);
                job.freeSpace->Release(job.spaceClaim);
                job.fault = ReceiveFault::kNone;
                job.state = kReceiveHeader;
                return TRUE;
            }
            job.state = kReceiveFileData;
            return TRUE;
    }
}

BOOL ReceiveFolderStep(FileReceiveJob& job)
{
    switch (job.state) {
        case kReceiveStart:
        case kReceiveHeader: {
            bool complete = false;
            if (!ReadHeaderPart(job, &complete)) return FALSE;
            if (!complete) return TRUE;
            FolderEntryFields entry;
            const BOOL parsed = ParseFolderEntryHeader(job.header, &entry);
            job.header.clear();
            job.headerLength = 0;
            if (!parsed) return BadStream(job);
            entry.name = DecodeReceivedName(entry.name, job.namesInUtf8);
            job.item = entry;
            return TakeEntry(job);
        }
        case kReceiveFileData:
            if (!ReceiveFileStep(job)) return FALSE;
            if (job.state == kReceiveFileDone) {
                job.state = kReceiveHeader;
                return FinishReceivedFile(job, TRUE);
            }
            return TRUE;
        default:
            return TRUE;
    }
}

// The checks before any byte: the save folder opens, and the offered item fits the bounds and the disk.
bool ReadyToReceive(FileReceiveJob& job)
{
    if (!OpenSaveFolder(job)) return false;
    if (job.isFolder) {
        // The stream claims each of its entries in turn: the folder's announced size is only measured.
        if (job.freeSpace->Fits(SpaceReaderOf(job), {job.offered.size, 1}, job.sourceClass)) return true;
        job.fault = ReceiveFault::kDiskFull;
        return false;
    }
    if (!ClaimFileStart(job, job.offered.size)) return false;
    if (!WithinLimits(job, job.item.size)) return false;
    // An empty file needs no bytes: it is created and named at once.
    if (job.item.size == 0 && CreateReceiveFile(job)) job.state = kReceiveDone;
    return true;
}

}  // namespace

void BeginReceive(FileReceiveJob& job, const SharedFileRecord& offered, const std::string& saveFolder)
{
    job.offered = offered;
    job.isFolder = ItemKind(offered.attributes) == kItemFolder;
    job.saveFolder = saveFolder;
    job.state = job.isFolder ? kReceiveStart : kReceiveFileData;
    job.item = {offered.path, offered.size, offered.attributes, offered.mtime, 0};
    job.received = 0;
    job.written = 0;
    job.folders.clear();
    job.topFolderName.clear();
    job.header.clear();
    job.headerLength = 0;
    job.fault = ReceiveFault::kNone;
    job.partialBytes = 0;
    job.arrived = 0;
    job.claimedTo = 0;
    job.announcedBytes = job.isFolder ? 0 : offered.size;
    // Not cleared: its pages are taken as reads fill them, so a slow sender's receive holds little of it.
    job.bufferBytes = static_cast<std::size_t>(std::max(job.bufferSize, 8));
    job.buffer.reset(new char[job.bufferBytes]);
}

int ReceiveBufferFor(int piece)
{
    if (piece <= 0 || piece >= kLeastReceiveBuffer) return std::max(piece, kLeastReceiveBuffer);
    return (kLeastReceiveBuffer + piece - 1) / piece * piece;
}

ReceiveTimeBound ReceiveTimeBoundFor(SourceClass sourceClass)
{
    ReceiveTimeBound bound;
    if (sourceClass == SourceClass::kMarked) bound.bytesPerSecond = 0;
    return bound;
}

ReceiveFault OpeningFault(int error, ReceiveFault otherwise)
{
    return error == EMFILE || error == ENFILE ? ReceiveFault::kNoDescriptors : otherwise;
}

bool SenderRefusedItem(const FileReceiveJob& job)
{
    // Nothing arrived: no byte of a file or header, no folder entered (the save folder is the first).
    return job.fault == ReceiveFault::kPeerClosed && job.received == 0 && job.header.empty() && job.itemFiles == 0 &&
           job.itemBytes == 0 && job.partialBytes == 0 && job.folders.size() <= 1;
}

void ReceiveItem(FileReceiveJob& job, int timeoutSteps, const std::function<void(bool finished)>& report)
{
    int idleWaits = 0;
    DWORD lastReport = GetTickCount();
    const DWORD started = lastReport;
    MinimumRate rate(job.minimumRate.bytes, job.minimumRate.periodMs, lastReport);
    const bool ready = ReadyToReceive(job) && ReadInSteps(job.socket);
    while (ready && job.running && job.state != kReceiveDone) {
        if (!KeepsBounds(job, rate, started)) break;
        const std::uint64_t before = job.arrived;
        if (!(job.isFolder ? ReceiveFolderStep(job) : ReceiveFileStep(job))) break;
        // Every step reads, waiting a step for a byte: one that brought nothing waited its second in vain.
        if (job.arrived == before) {
            if (++idleWaits >= timeoutSteps) {
                job.fault = ReceiveFault::kTimedOut;
                break;
            }
            report(false);
        } else {
            idleWaits = 0;
        }
        // While bytes keep coming the quiet-second reports stop: progress is reported by the clock too.
        if (ProgressDue(lastReport)) report(false);
    }
    bool whole = job.state == kReceiveDone;
    if (!job.folders.empty() && !FinishReceivedFile(job, whole ? TRUE : FALSE)) whole = false;
    if (!whole && !job.topFolderName.empty()) {
        // Only what stays counts: the folders removed again were never received.
        const DWORD removed = RemoveUnfinishedFolder(job.folders.front().folder, job.topFolderName);
        job.itemFolders -= std::min<DWORD>(removed, job.itemFolders);
    }
    job.freeSpace->Release(job.spaceClaim);
    job.folders.clear();
    if (job.journal != nullptr && job.journalNumber != 0) job.journal->Remove(job.journalNumber);
    job.journalNumber = 0;
    job.state = whole ? kReceiveDone : kReceiveFailed;
    report(true);
}
