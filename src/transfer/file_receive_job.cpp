#include "transfer/file_receive_job.h"

#include "common/path_helpers.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "transfer/received_name.h"
#include "transfer/transfer_wait.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kLengthPrefixBytes = 8;
constexpr std::int64_t kFirstUsableTime = 256;
constexpr const char* kFallbackPrefix = "[tovik]";

bool InFolderStream(const FileReceiveJob& job)
{
    return job.isFolder != FALSE;
}

std::string CurrentFolder(const FileReceiveJob& job)
{
    return InFolderStream(job) ? job.folderPath : job.saveFolder;
}

// The final path of an item named by a peer, or empty with the fault set.
std::string TargetPath(FileReceiveJob& job, const std::string& folder, const std::string& name)
{
    if (CheckReceivedName(name).changed) {
        job.fault = ReceiveFault::kUnsafeName;
        return {};
    }
    std::string path = JoinPathText(folder, name);
    if (path.size() + std::char_traits<char>::length(kPartialSuffix) >= MAX_PATH)
        job.fault = ReceiveFault::kNameTooLong;
    else
        return path;
    return {};
}

// Reads more of a folder entry's header; FALSE on a closed connection, an error or a bad length.
BOOL ReadHeaderPart(FileReceiveJob& job, bool* complete)
{
    *complete = false;
    const int have = static_cast<int>(job.header.size());
    const int wanted = job.headerLength == 0 ? kLengthPrefixBytes : job.headerLength;
    char part[kMaxFolderHeaderLength + 1];
    const int got = ReceiveBytes(job.socket, part, wanted - have);
    if (got <= 0) return FALSE;
    job.header.append(part, static_cast<std::size_t>(got));
    if (static_cast<int>(job.header.size()) < wanted) return TRUE;
    if (job.headerLength == 0) {
        const long length = std::strtol(job.header.c_str(), nullptr, 16);
        if (length < kLengthPrefixBytes || length > kMaxFolderHeaderLength) return FALSE;
        job.headerLength = static_cast<int>(length);
        if (job.headerLength > kLengthPrefixBytes) return TRUE;
    }
    *complete = true;
    return TRUE;
}

BOOL EnterFolder(FileReceiveJob& job)
{
    const std::string name = job.depth == 0 ? job.offered.path : job.item.name;
    const std::string path = TargetPath(job, job.folderPath, name);
    // A folder name that is no plain component ends the stream without a message of its own.
    if (job.fault == ReceiveFault::kUnsafeName) job.fault = ReceiveFault::kNone;
    if (path.empty() || !CreateFolder(path)) return FALSE;
    job.folderPath = path;
    ++job.depth;
    return TRUE;
}

BOOL LeaveFolder(FileReceiveJob& job)
{
    if (job.item.lastWriteTime != 0) SetLastWriteTime(job.folderPath, job.item.lastWriteTime);
    if ((job.item.attributes & kItemReadOnly) != 0) MakeReadOnly(job.folderPath);
    if (--job.depth <= 0) {
        job.state = kReceiveDone;
        return TRUE;
    }
    job.folderPath = GetPathFolder(job.folderPath);
    return job.folderPath.empty() ? FALSE : TRUE;
}

// FALSE when one more file of that size would pass the job's bounds.
bool WithinLimits(FileReceiveJob& job, std::uint64_t size)
{
    const bool fits = (job.maxFiles == 0 || job.itemFiles < job.maxFiles) &&
                      (job.maxBytes == 0 || (job.itemBytes <= job.maxBytes && size <= job.maxBytes - job.itemBytes));
    if (!fits) job.fault = ReceiveFault::kOverLimit;
    return fits;
}

BOOL TakeEntry(FileReceiveJob& job)
{
    switch (ItemKind(job.item.attributes)) {
        case kItemFolder:
            job.state = kReceiveHeader;
            return EnterFolder(job);
        case kItemReturn:
            return LeaveFolder(job);
        default:
            if (job.depth == 0) return FALSE;  // a stream starts with its folder
            if (!WithinLimits(job, job.item.size)) return FALSE;
            job.received = 0;
            job.written = 0;
            if (job.item.size == 0) {
                // An empty file that cannot be created is passed over.
                if (CreateReceiveFile(job)) FinishReceivedFile(job, TRUE);
                job.fault = ReceiveFault::kNone;
                job.state = kReceiveHeader;
                return TRUE;
            }
            job.state = kReceiveFileData;
            return TRUE;
    }
}

}  // namespace

void BeginReceive(FileReceiveJob& job, const SharedFileRecord& offered, const std::string& saveFolder)
{
    job.offered = offered;
    job.isFolder = ItemKind(offered.attributes) == kItemFolder;
    job.saveFolder = saveFolder;
    job.folderPath = saveFolder;
    job.state = job.isFolder ? kReceiveStart : kReceiveFileData;
    job.item = {offered.path, offered.size, offered.attributes, offered.mtime, 0};
    job.received = 0;
    job.written = 0;
    job.depth = 0;
    job.header.clear();
    job.headerLength = 0;
    job.fault = ReceiveFault::kNone;
    job.buffer.assign(static_cast<std::size_t>(std::max(job.bufferSize, 8)), 0);
}

BOOL CreateReceiveFile(FileReceiveJob& job)
{
    const std::string path = TargetPath(job, CurrentFolder(job), job.item.name);
    if (path.empty()) return FALSE;
    const std::string partial = path + kPartialSuffix;
    // A partial file of an earlier attempt is replaced; a link in its place is removed, never followed.
    if (PathExists(partial) && !IsDirectory(partial)) RemovePath(partial);
    if (!job.file.Create(partial)) {
        // Inside a folder the stream just ends; only a single file has its own message.
        if (!InFolderStream(job)) job.fault = ReceiveFault::kCannotCreate;
        return FALSE;
    }
    job.filePath = path;
    return TRUE;
}

BOOL FinishReceivedFile(FileReceiveJob& job, BOOL complete)
{
    if (!job.file.IsOpen()) return TRUE;
    const bool kept = job.file.Close();
    const std::string partial = job.filePath + kPartialSuffix;
    job.itemBytes += job.received;
    job.itemFiles += 1;
    job.received = 0;
    job.written = 0;
    if (!complete || !kept) return TRUE;
    if (job.item.lastWriteTime >= kFirstUsableTime || InFolderStream(job))
        SetLastWriteTime(partial, job.item.lastWriteTime);
    if ((job.item.attributes & kItemReadOnly) != 0) MakeReadOnly(partial);
    if (RenameFile(partial, job.filePath)) return TRUE;
    const std::string fallback = JoinPathText(GetPathFolder(job.filePath), kFallbackPrefix + job.item.name);
    job.renameFailures.push_back(RenameFile(partial, fallback) ? fallback : partial);
    return TRUE;
}

BOOL ReceiveFileStep(FileReceiveJob& job)
{
    const std::uint64_t received = job.received;
    const std::uint64_t pending = received - job.written;
    const std::uint64_t room = job.buffer.size() - pending;
    const auto wanted = static_cast<int>(std::min<std::uint64_t>(job.item.size - received, room));
    const int got = ReceiveBytes(job.socket, job.buffer.data() + pending, wanted);
    if (got <= 0) return FALSE;
    if (!job.file.IsOpen() && !CreateReceiveFile(job)) return FALSE;
    const std::uint64_t now = received + static_cast<std::uint64_t>(got);
    if (now == job.item.size || now - job.written == job.buffer.size()) {
        if (!job.file.Write(job.buffer.data(), static_cast<std::size_t>(now - job.written))) {
            job.fault = ReceiveFault::kCannotWrite;
            return FALSE;
        }
        job.written = now;
    }
    job.received = now;
    if (now == job.item.size) job.state = InFolderStream(job) ? kReceiveFileDone : kReceiveDone;
    return TRUE;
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
            if (!parsed) return FALSE;
            job.item = entry;
            return TakeEntry(job);
        }
        case kReceiveFileData:
            if (!ReceiveFileStep(job)) {
                FinishReceivedFile(job, FALSE);
                return FALSE;
            }
            if (job.state == kReceiveFileDone) {
                FinishReceivedFile(job, TRUE);
                job.state = kReceiveHeader;
            }
            return TRUE;
        default:
            return TRUE;
    }
}

void ReceiveItem(FileReceiveJob& job, int timeoutSteps, const std::function<void(bool finished)>& report)
{
    int idleWaits = 0;
    DWORD lastReport = GetTickCount();
    if (!job.isFolder && !WithinLimits(job, job.item.size)) {
        job.state = kReceiveFailed;
        report(true);
        return;
    }
    // An empty file needs no bytes: it is created and named at once.
    if (!job.isFolder && job.item.size == 0 && CreateReceiveFile(job)) job.state = kReceiveDone;
    while (job.running && job.state != kReceiveDone) {
        const int ready = WaitForTransferSocket(job.socket, false, timeoutSteps, idleWaits, report);
        if (ready < 0) break;
        if (ready == 0) continue;
        if (!(job.isFolder ? ReceiveFolderStep(job) : ReceiveFileStep(job))) break;
        // While bytes keep coming the quiet-second reports stop: progress is reported by the clock too.
        if (ProgressDue(lastReport)) report(false);
    }
    const bool whole = job.state == kReceiveDone;
    if (!whole && !job.isFolder && job.file.IsOpen()) {
        // A single file that broke off leaves no partial file behind.
        job.file.Close();
        RemovePath(job.filePath + kPartialSuffix);
    }
    FinishReceivedFile(job, whole ? TRUE : FALSE);
    job.state = whole ? kReceiveDone : kReceiveFailed;
    report(true);
}
