/*
 * Runs one request as a state machine driven by the socket. ServeFile waits until the socket can
 * take bytes, then calls SendFileStep for a raw file or SendFolderStep for a folder stream, until
 * a step fails or sets kServeDone. In a stream, each entry is opened first, then its header goes
 * out, then its data, and each folder closes with a return header. A raw request needs
 * OpenFileForSending to have succeeded before the loop starts, because SendFileStep fails without
 * an open file. Opens of the offered item share the one descriptor kept in job.opened.
 */
#include "transfer/file_serving_job.h"

#include "common/path_helpers.h"
#include "platform/clock.h"
#include "platform/folder_descriptor.h"
#include "platform/last_error.h"
#include "transfer/folder_stream_header.h"
#include "transfer/transfer_wait.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace {

constexpr const char* kUnreadableSuffix = " (Can't open)";

// EMFILE is the process's own limit and ENFILE the system's. They are kept apart from other errors
// so that a shortage is not taken for a changed item.
bool IsDescriptorShortage(int error)
{
    return error == EMFILE || error == ENFILE;
}

// The comparison is strict, so a file written exactly at the share time still counts as unchanged.
bool ChangedAfterOffer(const FileServingJob& job, const FileFindData& entry)
{
    return job.limits.refuseChanged && entry.lastWriteTime > job.request.shareTime;
}

FolderEntryFields FieldsOf(const FileFindData& entry, DWORD kind)
{
    return {entry.name, entry.size, kind | ItemFlagsOf(entry.attributes), entry.lastWriteTime, entry.creationTime};
}

// Nothing is sent here. SendHeaderPart sends the text over as many steps as the socket needs and
// then moves on to afterHeader, while headerBytes keeps adding up across headers.
void StartHeader(FileServingJob& job, const FolderEntryFields& fields, int afterHeader)
{
    job.header = FormatFolderEntryHeader(fields);
    job.headerSent = 0;
    job.afterHeader = afterHeader;
    job.state = kServeHeader;
}

// Opens the stream's current file: the offered file itself, or a file of the served folder, which must
// stay inside it.
bool OpenStreamFile(FileServingJob& job)
{
    if (job.walk.Empty()) return OpenFileForSending(job);
    if (!job.current.Adopt(job.walk.OpenFile(job.entry))) return false;
    job.fileSize = job.current.Size();
    return true;
}

// The header of a file or folder found in the stream.
BOOL AnnounceEntry(FileServingJob& job, const std::string& path)
{
    FileFindData& entry = job.entry;
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // Nesting beyond the limit fails the whole stream; the folder is not left out.
        if (job.walk.Depth() >= static_cast<std::size_t>(kMaxServedDepth)) return FALSE;
        StartHeader(job, FieldsOf(entry, kItemFolder), kServeEnterFolder);
        return TRUE;
    }
    // Must come before the open: OpenFileForSending compares sent with the size, and the previous
    // value belongs to something else.
    job.sent = 0;
    // A file that cannot be opened does not end the stream. It is announced with the suffix and
    // size 0, and the entries after it still follow.
    bool readable = path.size() < MAX_PATH && OpenStreamFile(job);
    if (readable && ChangedAfterOffer(job, entry)) {
        job.current.Close();
        readable = false;
    }
    // The header announces exactly the bytes that follow, whatever the file did since it was listed.
    entry.size = readable ? job.fileSize.load() : 0;
    if (!readable) {
        job.fileSize = 0;
        // The cut can fall inside the suffix: with MAX_PATH at 260, a 255-byte name plus the
        // 13-byte suffix makes 268 bytes, of which 259 stay.
        entry.name = (entry.name + kUnreadableSuffix).substr(0, MAX_PATH - 1);
    }
    StartHeader(job, FieldsOf(entry, kItemFile), kServeFileData);
    return TRUE;
}

// The end of the current folder (or of a single file): its return entry with its attributes and times.
void AnnounceReturn(FileServingJob& job)
{
    FileFindData self;
    if (job.walk.Empty())
        ReadServedItem(job, self);
    else
        ReadFileInfoOf(job.walk.Innermost().fd, "", self);
    // The folder's own fields are read above, while its descriptor is still the innermost one;
    // after Leave, Innermost would mean its parent or nothing.
    if (!job.walk.Empty()) job.walk.Leave();
    // For a folder A holding B, the return of B leaves A open, so A's next entry follows; the
    // return of A empties the walk and ends the stream. A single file never fills the walk, so its
    // return also ends the stream.
    StartHeader(job, FieldsOf(self, kItemReturn), job.walk.Empty() ? kServeDone : kServeNextEntry);
}

BOOL SendHeaderPart(FileServingJob& job)
{
    const int sent = SendBytes(job.connection->socket, job.header.data() + job.headerSent,
                               static_cast<int>(job.header.size() - job.headerSent));
    // A full socket is no failure: headerSent is unchanged and the next step tries the same bytes
    // again.
    if (sent < 0) return WSAGetLastError() == WSAEWOULDBLOCK ? TRUE : FALSE;
    if (sent == 0) return FALSE;
    job.headerSent += static_cast<std::size_t>(sent);
    job.headerBytes += static_cast<std::uint64_t>(sent);
    if (job.headerSent < job.header.size()) return TRUE;
    job.state = job.afterHeader;
    // A folder is entered only after its header has gone out completely, within the same step, so
    // kServeEnterFolder never waits for a step of its own.
    if (job.afterHeader == kServeEnterFolder) {
        const std::string path =
            job.walk.Empty() ? job.served : JoinPathText(job.walk.Innermost().path, job.entry.name);
        if (path.size() >= MAX_PATH) return FALSE;
        // An unreadable folder streams as an empty one; a folder that is no longer the one listed (a
        // link or no folder now) is refused, never sent as an empty one.
        std::vector<std::string> skipped;
        if (job.walk.Empty()) {
            const int top = OpenServedItem(job);
            if (top < 0 && (job.itemChanged || job.noDescriptors)) return FALSE;
            job.walk.EnterTop(top, job.walked.names.empty() ? job.served : job.path, skipped);
        } else if (!job.walk.Enter(job.entry, skipped) && errno != EACCES) {
            (IsDescriptorShortage(errno) ? job.noDescriptors : job.itemChanged) = true;
            return FALSE;
        }
        for (const std::string& name : skipped)
            job.skippedLinks.Add(name);
        job.state = kServeNextEntry;
    }
    return TRUE;
}

}  // namespace

int OpenServedItem(FileServingJob& job)
{
    if (!job.opened.IsOpen()) {
        const int fd = job.walked.names.empty() ? OpenResolvedForReading(job.served) : WalkAgain(job.walked);
        // Only these errors on a walked item mean that its path no longer leads to it. Others,
        // such as a refused permission, leave itemChanged alone.
        if (fd < 0 && !job.walked.names.empty() &&
            (errno == ESTALE || errno == ELOOP || errno == ENOTDIR || errno == ENOENT))
            job.itemChanged = true;
        if (fd < 0 && IsDescriptorShortage(errno)) job.noDescriptors = true;
        if (fd < 0) return -1;
        job.opened = HeldDescriptor(fd);
    }
    // The caller gets a descriptor of its own to close, while job.opened stays open for later
    // calls. Duplicates share one file position, so reads should name their offset.
    return fcntl(job.opened.Get(), F_DUPFD_CLOEXEC, 0);
}

BOOL ReadServedItem(FileServingJob& job, FileFindData& entry)
{
    const HeldDescriptor fd(OpenServedItem(job));
    return fd.IsOpen() && ReadFileInfoOf(fd.Get(), GetPathFileName(job.path), entry) ? TRUE : FALSE;
}

BOOL OpenFileForSending(FileServingJob& job)
{
    if (!job.current.Adopt(OpenServedItem(job))) return FALSE;
    // The offset may equal the size: for a 1000-byte file a start at 1000 opens and sends nothing,
    // while 1001 is refused.
    job.fileSize = job.current.Size();
    // A start past the end would send what lies outside the file.
    if (job.sent > job.fileSize) {
        job.current.Close();
        job.fileSize = 0;
        return FALSE;
    }
    return TRUE;
}

// Also runs for files that were empty or could not be opened, so filesDone counts these too. The
// bytes must move to doneBytes before sent is cleared.
void CloseSentFile(FileServingJob& job)
{
    job.current.Close();
    job.doneBytes += job.sent;
    job.filesDone += 1;
    job.sent = 0;
}

BOOL SendFileStep(FileServingJob& job)
{
    if (!job.current.IsOpen()) return FALSE;
    const std::uint64_t transMax = static_cast<std::uint64_t>(job.limits.transMax);
    // Sends of at most transMax bytes each, ending on its multiples, for as long as the socket takes
    // them: one wait per full socket buffer rather than one per send.
    for (std::uint64_t sent = job.sent; sent < job.fileSize; sent = job.sent) {
        // With transMax 65536 and a start at 70000 in a 200000-byte file, the first send is 61072
        // bytes, up to 131072; then come 65536 and the last 3392. transMax must be above zero,
        // since it is a divisor here.
        const std::uint64_t chunk = std::min(job.fileSize - sent, transMax - sent % transMax);
        const long long taken =
            job.current.SendTo(job.connection->socket, sent, static_cast<std::size_t>(chunk));
        if (taken < 0) return WSAGetLastError() == WSAEWOULDBLOCK ? TRUE : FALSE;
        if (taken == 0) return FALSE;
        job.sent = sent + static_cast<std::uint64_t>(taken);
        // A short send means the socket has no more room for now; the next step goes on from the
        // new job.sent.
        if (static_cast<std::uint64_t>(taken) < chunk) return TRUE;
    }
    job.state = job.request.command == kCommandGetFileData ? kServeDone : kServeFileDone;
    return TRUE;
}

BOOL SendFolderStep(FileServingJob& job)
{
    switch (job.state) {
        case kServeStart:
            if (!ReadServedItem(job, job.entry)) return FALSE;
            return AnnounceEntry(job, job.served);
        case kServeNextEntry: {
            if (job.walk.Empty()) {  // a single file has been sent
                AnnounceReturn(job);
                return TRUE;
            }
            FolderTreeWalk::Folder& folder = job.walk.Innermost();
            if (folder.next >= folder.entries.size()) {
                AnnounceReturn(job);
                return TRUE;
            }
            // The index moves on before a subfolder is entered, so that after its return the
            // parent continues with the following entry.
            job.entry = folder.entries[folder.next++];
            return AnnounceEntry(job, JoinPathText(folder.path, job.entry.name));
        }
        case kServeHeader:
            return SendHeaderPart(job);
        case kServeFileData:
            // An unreadable file has no open descriptor, which SendFileStep would report as a
            // failure, so files without bytes skip it.
            if (job.current.IsOpen() && job.fileSize > 0 && !SendFileStep(job)) {
                job.current.Close();
                return FALSE;
            }
            // SendFileStep changes the state to kServeFileDone once the last byte is taken; an
            // unchanged state means more is due.
            if (job.state == kServeFileData && job.current.IsOpen() && job.fileSize > 0) return TRUE;
            CloseSentFile(job);
            job.state = kServeNextEntry;
            return TRUE;
        default:
            return TRUE;
    }
}

void ServeFile(FileServingJob& job, int timeoutSteps, const std::function<void(bool finished)>& report)
{
    const bool folderStream = job.request.command == kCommandGetDirFiles;
    const SOCKET socket = job.connection->socket;
    // Sends never block: a receiver that stops reading runs into the idle limit like a silent one.
    SetNonBlocking(socket, true);
    bool success = false;
    bool donePhase = false;
    int idleWaits = 0;
    const auto streamed = [&job] { return job.doneBytes + job.sent + job.headerBytes; };
    MinimumRate rate(job.minimumRate.bytes, job.minimumRate.periodMs, GetTickCount());
    while (job.running) {
        const int ready = WaitForTransferSocket(socket, !donePhase, timeoutSteps, idleWaits, [&](bool) {
            job.connection->lastActivityTick = GetTickCount();
            report(false);
        });
        if (ready < 0) break;
        // Checked before the idle case below, so waits in which nothing moved count against the
        // rate as well. Header bytes are included, which gives a tree of many empty files credit
        // for what it sends.
        if (!rate.Keeps(streamed(), GetTickCount())) {
            job.tooSlow = true;
            break;
        }
        if (ready == 0) continue;
        if (donePhase) {
            char ignored[4];
            // Zero is the receiver's orderly close, and stray bytes are accepted too; only an
            // error, such as a reset, makes the transfer fail here.
            success = ReceiveBytes(socket, ignored, sizeof ignored) >= 0;
            break;
        }
        if (!(folderStream ? SendFolderStep(job) : SendFileStep(job))) {
            job.receiverClosed = errno == ECONNRESET || errno == EPIPE;
            break;
        }
        if (ProgressDue(job.connection->lastActivityTick)) report(false);
        if (job.state == kServeDone) {
            // With no bytes in the current file, success is taken at once, without waiting for the
            // receiver to close.
            if (job.fileSize == 0) {
                success = true;
                break;
            }
            donePhase = true;
        }
    }
    job.current.Close();
    job.walk.Clear();
    // Set from success and not from the last step: a job stopped while it waits for the close ends
    // as failed although all bytes went out. It must precede the final report, which may read it.
    job.state = success ? kServeDone : kServeFailed;
    report(true);
}

ServingProgress ServingProgressOf(const FileServingJob& job)
{
    const std::uint64_t offeredSize = job.offeredSize;
    const bool ended = job.state >= kServeDone;
    if (!job.isFolder) {
        const std::uint64_t size = job.fileSize;
        return {ended ? size : job.sent.load(), size, 0};
    }
    const std::uint64_t done = job.doneBytes + job.sent;
    if (offeredSize == 0) return {done, 0, job.filesDone};
    // Files that were unreadable or changed size make the bytes sent differ from the offered size.
    // A folder offered with 1000 bytes that sent 900 shows 1000 of 1000 once it is done.
    return {ended ? offeredSize : done, offeredSize, job.filesDone};
}
