/*
 * Tracks each offer from its creation to the moment its last host is done. An offer is built in a
 * fixed order: AddShare, then its files, then SetShareHosts, which sizes a status grid with one
 * row per host and one cell per file. BeginFileTransfer matches a request to a cell and marks it
 * as receiving; EndFileTransfer settles the cell, drops a host whose row is complete and frees an
 * offer left without hosts. Host records are shared between offers by reference count, and
 * ReleaseShare is where an offer gives back its host references and its ledger entry.
 */
#include "transfer/file_share_manager.h"

#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/tcp_connection.h"
#include "platform/clock.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

constexpr DWORD kFolderCountLimitMs = 500;
constexpr int kHostFieldBytes = 50;
constexpr int kMaxListRoom = 8192;

// All four parts must agree: the names regardless of letter case, the address and port exactly.
// The same user on another port therefore counts as another host.
bool SameHost(const HostId& a, const HostId& b)
{
    return strcasecmp(a.userName, b.userName) == 0 && strcasecmp(a.hostName, b.hostName) == 0 &&
           a.address == b.address && a.port == b.port;
}

// The request's fields in order: version, packet number, user, host, command, then the body.
struct RequestFields {
    // The packet number kept here is the offer's, taken from the sixth field; the request's own
    // number in the second field must be present but is not used.
    HostId from;
    DWORD command = 0;
    DWORD packetNo = 0;
    int index = 0;
    std::uint64_t offset = 0;
};

// The command is read as decimal, the fields after it as hexadecimal: "1f" in the sixth field
// means packet 31, and "400" in the eighth means offset 1024.
BOOL ParseRequest(const char* text, RequestFields* fields)
{
    // The fields point into this private copy, so whatever outlives the call has to be copied or
    // converted before returning.
    std::string copy = text;
    char* context = nullptr;
    const char* field[8] = {};
    field[0] = TokenizeString(copy.data(), ':', &context);
    for (int i = 1; i < 8; ++i)
        field[i] = TokenizeString(nullptr, ':', &context);
    // Seven fields are needed for either command; the eighth, the offset, is demanded further down
    // for file data only.
    for (int i = 0; i < 7; ++i) {
        if (field[i] == nullptr) return FALSE;
    }
    if (std::strtol(field[0], nullptr, 10) != 1) return FALSE;
    CopyStringN(fields->from.userName, field[2], kHostFieldBytes);
    CopyStringN(fields->from.hostName, field[3], kHostFieldBytes);
    // Only the low byte selects the command, so higher bits do not disturb the comparison: 2097248
    // (0x200060) becomes 96 (0x60).
    fields->command = static_cast<DWORD>(std::strtoul(field[4], nullptr, 10)) & 0xff;
    fields->packetNo = static_cast<DWORD>(std::strtoul(field[5], nullptr, 16));
    fields->index = static_cast<int>(std::strtoul(field[6], nullptr, 16));
    if (fields->command == kCommandGetFileData) {
        if (field[7] == nullptr) return FALSE;
        fields->offset = std::strtoull(field[7], nullptr, 16);
        return TRUE;
    }
    return fields->command == kCommandGetDirFiles ? TRUE : FALSE;
}

// Looks at one row of the grid. With 3 files, host 2 owns cells 6 to 8. The host index must be
// valid, as it is not checked here.
bool HostIsReceiving(const FileShareRecord& share, std::size_t host)
{
    const auto row = share.status.begin() + static_cast<std::ptrdiff_t>(host * share.files.size());
    return std::find(row, row + static_cast<std::ptrdiff_t>(share.files.size()), kFileReceiving) !=
           row + static_cast<std::ptrdiff_t>(share.files.size());
}

}  // namespace

bool HasRunningTransfer(const FileShareRecord& share)
{
    return std::find(share.status.begin(), share.status.end(), kFileReceiving) != share.status.end();
}

std::string MonitorKey(DWORD fileId, DWORD address, DWORD port)
{
    // The longest key takes 11 + 10 + 11 characters and the terminator, 33 bytes in all, so it is
    // not cut off.
    char key[48];
    std::snprintf(key, sizeof key, "%d%u%d", static_cast<int>(fileId), static_cast<unsigned>(address),
                  static_cast<int>(port));
    return key;
}

CFileShareManager::CFileShareManager(CSettings* settings) : m_pSettings(settings)
{
    // SetShareHosts looks destinations up through this index to find a record that can be reused.
    m_hosts.EnableIndex(kSecondNameIndex);
}

CFileShareManager::~CFileShareManager()
{
    // The monitor is told and forgotten first, so the refreshes that ReleaseShare makes below no
    // longer reach it.
    if (m_pMonitor != nullptr) m_pMonitor->ManagerGone();
    m_pMonitor = nullptr;
    while (!m_shares.empty())
        ReleaseShare(m_shares.front().get());
}

// The pointer is borrowed: it stays good until ReleaseShare frees the offer, whatever else is
// added to or removed from the list.
FileShareRecord* CFileShareManager::FindShare(DWORD packetNo) const
{
    for (const auto& share : m_shares) {
        if (share->packetNo == packetNo) return share.get();
    }
    return nullptr;
}

// The new offer can be found at once but is still empty, so a caller that ends up with no files
// has to release it. Appending at the back keeps the list in order of age, which
// KeepsMarkedAskersOffers relies on.
FileShareRecord* CFileShareManager::AddShare(DWORD packetNo)
{
    if (FindShare(packetNo) != nullptr) return nullptr;
    auto share = std::make_unique<FileShareRecord>();
    share->packetNo = packetNo;
    m_shares.push_back(std::move(share));
    return m_shares.back().get();
}

// Paths are compared as plain text, so two spellings of one file make two entries. Files must be
// added before SetShareHosts, because a later one would change the row length that the status
// cells are laid out by.
BOOL CFileShareManager::AddSharedFile(FileShareRecord* share, const std::string& path)
{
    for (const auto& file : share->files) {
        if (file->path == path) return FALSE;
    }
    auto file = std::make_unique<SharedFileRecord>();
    if (!FillFileInfo(path, file.get())) return FALSE;
    share->files.push_back(std::move(file));
    return TRUE;
}

BOOL CFileShareManager::FillFileInfo(const std::string& path, SharedFileRecord* file)
{
    FileFindData entry;
    if (!GetFileInfo(path, &entry)) return FALSE;
    const bool folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A folder has no size in its entry, so its content is counted, with the start tick and the
    // limit handed over to bound the time spent.
    FillFromEntry(entry, folder ? GetFolderSize(path, TRUE, "", GetTickCount(), kFolderCountLimitMs) : 0,
                  path, file);
    file->served = RealPath(path);
    return TRUE;
}

void CFileShareManager::FillFromEntry(const FileFindData& entry, std::uint64_t folderSize,
                                      const std::string& path, SharedFileRecord* file) const
{
    const bool folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Of the item's flags only read-only is carried over, beside its kind.
    file->attributes = (folder ? kItemFolder : kItemFile) | (ItemFlagsOf(entry.attributes) & kItemReadOnly);
    file->path = path;
    file->size = folder ? folderSize : entry.size;
    file->mtime = static_cast<DWORD>(entry.lastWriteTime);
    if (m_pSettings != nullptr) {
        // A folder is remembered itself, a file by its parent folder. Each added item overwrites
        // the setting, so the last one added remains.
        const std::string remembered = folder ? path : GetPathFolder(path);
        CopyStringN(m_pSettings->LASTOPEN_STR, remembered.c_str(), sizeof m_pSettings->LASTOPEN_STR);
    }
}

// The offer is built first and charged afterwards, so every failure past AddShare must release it.
// On success it still has no hosts; until SetShareHosts runs, no file request can match it.
FileShareRecord* CFileShareManager::AddRequestedShare(DWORD packetNo, const RequestedShareOffer& request,
                                                      bool* refused)
{
    *refused = false;
    FileShareRecord* share = AddShare(packetNo);
    if (share == nullptr) return nullptr;
    for (const RequestedItem& item : request.items) {
        const std::string path = item.walked.Path();
        const bool listed = std::any_of(share->files.begin(), share->files.end(),
                                        [&path](const auto& file) { return file->path == path; });
        if (listed) continue;
        // What the request's walk read is what is offered; the fetch walks again to that same item.
        auto file = std::make_unique<SharedFileRecord>();
        FillFromEntry(item.entry, item.size, path, file.get());
        file->walked = item.walked;
        share->files.push_back(std::move(file));
    }
    if (share->files.empty()) {
        ReleaseShare(share);
        return nullptr;
    }
    // When the asker's present offers are kept, the newcomer is counted as dropped and never
    // charged, so it cannot evict anything.
    const bool kept = KeepsMarkedAskersOffers(request);
    if (kept) m_requestedOffers.CountDropped(request.askerAddress);
    const SourceLedger::Admission admission =
        kept ? SourceLedger::Admission{} : m_requestedOffers.Charge(packetNo, request.askerAddress, request.askerClass);
    // Drops are collected before the refusal returns, so the handler hears of a refused newcomer
    // as well as of evicted offers.
    const SourceDrops dropped = m_requestedOffers.TakeDrops();
    if (!dropped.Empty() && m_offersDropped) m_offersDropped(dropped);
    if (!admission.admitted) {
        *refused = true;
        ReleaseShare(share);
        return nullptr;
    }
    // The ledger knows offers by packet number only, so each is looked up again. Withdrawing it,
    // not merely releasing it, tells its hosts and stops its running transfers.
    for (const SourceLedger::Item evicted : admission.evicted)
        if (FileShareRecord* old = FindShare(static_cast<DWORD>(evicted))) WithdrawShare(old);
    share->askerAddress = request.askerAddress;
    share->requestedTick = GetTickCount();
    return share;
}

// Applies only to a marked asker that already holds its full number of offers. The first match in
// the list is the oldest. If that one was made at tick 10000, a newcomer at 250000 is refused,
// since 240000 is below the 300000 limit; at 310000 the old offer may give way.
bool CFileShareManager::KeepsMarkedAskersOffers(const RequestedShareOffer& request) const
{
    if (request.askerClass != SourceClass::kMarked ||
        m_requestedOffers.HeldBy(request.askerAddress) < kRequestedOfferBounds.perAddress)
        return false;
    // The asker's oldest offer is the one its newcomer would withdraw.
    const auto oldest = std::find_if(m_shares.begin(), m_shares.end(), [&](const auto& share) {
        return share->askerAddress == request.askerAddress && m_requestedOffers.Holds(share->packetNo);
    });
    return oldest != m_shares.end() && GetTickCount() - (*oldest)->requestedTick < kMarkedOfferKeptMs;
}

// An offer the ledger does not hold was made by the user. Hosts are matched by address alone,
// without the names and port that SameHost compares.
bool CFileShareManager::UserOfferedTo(DWORD address) const
{
    return std::any_of(m_shares.begin(), m_shares.end(), [this, address](const auto& share) {
        return !m_requestedOffers.Holds(share->packetNo) &&
               std::any_of(share->hosts.begin(), share->hosts.end(),
                           [address](const BuddyRecord* host) { return host->address == address; });
    });
}

// Replaces any earlier hosts and starts all progress anew. The files must be final by now, since
// the grid is sized from their number.
BOOL CFileShareManager::SetShareHosts(FileShareRecord* share, std::span<BuddyRecord* const> recipients)
{
    for (BuddyRecord* host : share->hosts)
        ReleaseHostRecord(host);
    share->hosts.clear();
    for (const BuddyRecord* recipient : recipients) {
        BuddyRecord* record = m_hosts.GetCount() > 0 ? m_hosts.Find(kSecondNameIndex, recipient) : nullptr;
        if (record == nullptr) {
            record = new BuddyRecord;
            // Only the identity and the display name are taken over, so the new record keeps its
            // own reference count instead of the recipient's.
            static_cast<HostId&>(*record) = static_cast<const HostId&>(*recipient);
            std::memcpy(record->displayName, recipient->displayName, sizeof record->displayName);
            m_hosts.Add(record);
        }
        // One reference for each place in an offer, on top of the one the host list holds itself.
        RetainBuddy(record);
        share->hosts.push_back(record);
    }
    // Two hosts and three files give six cells; file f of host h is at h * 3 + f.
    share->status.assign(share->hosts.size() * share->files.size(), kFileWaiting);
    share->sendTime = std::time(nullptr);
    RefreshMonitor();
    return TRUE;
}

// Nothing is marked or written to out unless every check passes. The file and host pointers handed
// out belong to the offer and are good only as long as it keeps them.
BOOL CFileShareManager::BeginFileTransfer(const TcpConnection& connection, const char* requestText,
                                          FileTransferRequest* out)
{
    RequestFields fields;
    if (!ParseRequest(requestText, &fields)) return FALSE;
    FileShareRecord* share = FindShare(fields.packetNo);
    if (share == nullptr) return FALSE;
    // The names come from the request text, but address and port come from the connection itself,
    // so all four must fit a destination of the offer.
    fields.from.address = connection.address;
    fields.from.port = connection.port;
    const int host = FindHost(share, &fields.from);
    if (host < 0) return FALSE;
    const std::size_t fileCount = share->files.size();
    for (std::size_t i = 0; i < fileCount; ++i) {
        SharedFileRecord* file = share->files[i].get();
        if (file->index != fields.index) continue;
        BYTE& status = share->status[host * fileCount + i];
        // A file being received or already received is refused, which allows one transfer at a
        // time per host and file; a failed one may be tried again.
        if (status != kFileWaiting && status != kFileFailed) return FALSE;
        // A folder cannot be fetched as plain file data.
        if (fields.command == kCommandGetFileData && ItemKind(file->attributes) == kItemFolder) return FALSE;
        status = kFileReceiving;
        if (m_pMonitor != nullptr)
            m_pMonitor->SetEntryStatus(MonitorKey(file->fileId, connection.address, connection.port),
                                       kMonitorReceiving);
        *out = FileTransferRequest{file,           share->hosts[host], fields.offset, fields.packetNo,
                                   fields.command, share->sendTime};
        return TRUE;
    }
    return FALSE;
}

// With a row of received, receiving, waiting, success for the second file leaves the host in place
// because the third is outstanding; success for the third then drops the host. Without a file the
// success value plays no part.
BOOL CFileShareManager::EndFileTransfer(DWORD packetNo, const HostId* host, const SharedFileRecord* file,
                                        BOOL success)
{
    FileShareRecord* share = FindShare(packetNo);
    if (share == nullptr) return FALSE;
    const int hostIndex = FindHost(share, host);
    if (hostIndex < 0) return FALSE;
    const std::size_t fileCount = share->files.size();
    BYTE* row = share->status.data() + hostIndex * fileCount;
    const BuddyRecord& destination = *share->hosts[hostIndex];
    if (file != nullptr) {
        const int position = FindSharedFileIndex(share, file);
        // A file that is not in this offer leaves the row as it is.
        if (position >= 0) row[position] = success ? kFileReceived : kFileFailed;
        if (!success) {
            // The row says what the sender's chat window said; the host may still fetch the file again.
            if (m_pMonitor != nullptr)
                m_pMonitor->SetEntryStatus(MonitorKey(file->fileId, destination.address, destination.port),
                                           kMonitorFailed);
            return TRUE;
        }
        bool allReceived = true;
        for (std::size_t i = 0; i < fileCount; ++i) {
            if (row[i] != kFileReceived) {
                allReceived = false;
            } else if (m_pMonitor != nullptr) {
                m_pMonitor->RemoveEntry(
                    MonitorKey(share->files[i]->fileId, destination.address, destination.port));
            }
        }
        if (!allReceived) return TRUE;
    }
    // This erases the row and may free the host record, so row and destination must not be used
    // after it.
    DropHost(share, hostIndex);
    if (share->hosts.empty())
        ReleaseShare(share);
    else
        RefreshMonitor();
    return TRUE;
}

void CFileShareManager::ReleaseHost(const HostId* host)
{
    for (auto it = m_shares.begin(); it != m_shares.end();) {
        const DWORD packetNo = (*it)->packetNo;
        ++it;  // the call may free the offer
        EndFileTransfer(packetNo, host, nullptr, TRUE);
    }
}

// The share pointer is dead once this returns.
void CFileShareManager::ReleaseShare(FileShareRecord* share)
{
    for (BuddyRecord* host : share->hosts)
        ReleaseHostRecord(host);
    // The packet number is read here because the next step destroys the offer. The call is made
    // for user offers too.
    m_requestedOffers.Release(share->packetNo);
    m_shares.remove_if([share](const auto& held) { return held.get() == share; });
    RefreshMonitor();
}

void CFileShareManager::WithdrawShare(FileShareRecord* share)
{
    // The receiver hears of the withdrawal before its stream ends, which tells it from a broken one.
    const bool running = HasRunningTransfer(*share);
    // Hosts that have received every file are not told, as they have nothing left to fetch.
    if (m_tellWithdrawn) {
        const std::size_t fileCount = share->files.size();
        for (std::size_t h = 0; h < share->hosts.size(); ++h) {
            const auto row = share->status.begin() + static_cast<std::ptrdiff_t>(h * fileCount);
            if (std::any_of(row, row + static_cast<std::ptrdiff_t>(fileCount),
                            [](BYTE status) { return status != kFileReceived; }))
                m_tellWithdrawn(share->packetNo, *share->hosts[h]);
        }
    }
    if (m_stopTransfers && running) m_stopTransfers(share->packetNo, nullptr);
    // A stopped transfer that reports its end after this finds no offer, and EndFileTransfer just
    // returns FALSE.
    ReleaseShare(share);
}

bool CFileShareManager::HasRunningTransferTo(const HostId& host) const
{
    return std::any_of(m_shares.begin(), m_shares.end(), [&](const auto& share) {
        const int index = FindHost(share.get(), &host);
        return index >= 0 && HostIsReceiving(*share, static_cast<std::size_t>(index));
    });
}

// Offers that only wait for this host stay. If three offers name it and two are being received,
// those two are given up and the result is 2.
int CFileShareManager::WithdrawRunningTo(const HostId& host)
{
    int withdrawn = 0;
    for (auto it = m_shares.begin(); it != m_shares.end();) {
        FileShareRecord* share = (it++)->get();  // giving the host up may free the offer
        const int index = FindHost(share, &host);
        if (index < 0 || !HostIsReceiving(*share, static_cast<std::size_t>(index))) continue;
        if (m_tellWithdrawn) m_tellWithdrawn(share->packetNo, host);
        if (m_stopTransfers) m_stopTransfers(share->packetNo, &host);
        // Giving up without a file drops the whole row, finished files included, and frees the
        // offer if this was its last host.
        EndFileTransfer(share->packetNo, &host, nullptr, TRUE);
        ++withdrawn;
    }
    return withdrawn;
}

// Only waiting cells change: a file already being received or finished keeps its state.
// BeginFileTransfer accepts failed cells, so the host can still fetch the files if it asks.
void CFileShareManager::MarkOfferFailed(DWORD packetNo, const HostId& host)
{
    FileShareRecord* share = FindShare(packetNo);
    const int index = share != nullptr ? FindHost(share, &host) : -1;
    if (index < 0) return;
    const std::size_t fileCount = share->files.size();
    for (std::size_t f = 0; f < fileCount; ++f) {
        BYTE& status = share->status[index * fileCount + f];
        if (status == kFileWaiting) status = kFileFailed;
    }
    RefreshMonitor();
}

void CFileShareManager::RefreshMonitor() const
{
    if (m_pMonitor != nullptr) m_pMonitor->RefreshIfVisible();
}

// The result is also the host's row number in the status grid; -1 means it is not a destination.
int CFileShareManager::FindHost(const FileShareRecord* share, const HostId* host) const
{
    for (std::size_t i = 0; i < share->hosts.size(); ++i) {
        if (SameHost(*share->hosts[i], *host)) return static_cast<int>(i);
    }
    return -1;
}

// The host and its row must go together, or later hosts would read the wrong cells. With 2 files,
// dropping host 1 erases cells 2 and 3, and host 2's cells 4 and 5 move into their place.
void CFileShareManager::DropHost(FileShareRecord* share, int hostIndex)
{
    const std::size_t fileCount = share->files.size();
    ReleaseHostRecord(share->hosts[hostIndex]);
    share->hosts.erase(share->hosts.begin() + hostIndex);
    const auto row = share->status.begin() + static_cast<std::ptrdiff_t>(hostIndex * fileCount);
    share->status.erase(row, row + static_cast<std::ptrdiff_t>(fileCount));
}

void CFileShareManager::ReleaseHostRecord(BuddyRecord* record)
{
    // The list's own reference is the last one once no offer holds the record.
    if (ReleaseBuddy(record) || record->referenceCount > 1) return;
    // The record leaves the list before it is discarded, so a later lookup cannot find it.
    m_hosts.Remove(record);
    DiscardBuddy(record);
}

// Paths that cannot be read or are repeated are skipped silently. If the packet number is taken,
// the existing offer stays untouched and the list text is empty.
int OfferFiles(CFileShareManager& manager, DWORD packetNo, const std::vector<std::string>& paths,
               std::span<BuddyRecord* const> recipients, std::string& listText)
{
    listText.clear();
    FileShareRecord* share = manager.AddShare(packetNo);
    if (share == nullptr) return 0;
    for (const std::string& path : paths)
        manager.AddSharedFile(share, path);
    if (share->files.empty()) {
        manager.ReleaseShare(share);
        return 0;
    }
    // The list text has the room of one datagram's extension; files that do not fit are not offered.
    const int written = EncodeAttachedFileList(share, listText, kMaxListRoom);
    // Files are cut from the end because the text holds the first ones: with 10 files and 7
    // written, positions 9, 8 and 7 go.
    while (written > 0 && static_cast<int>(share->files.size()) > written)
        RemoveSharedFile(share, static_cast<int>(share->files.size()) - 1);
    // This comes after the cut, so the grid has cells only for files that are really offered.
    manager.SetShareHosts(share, recipients);
    return static_cast<int>(share->files.size());
}
