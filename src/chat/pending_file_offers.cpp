/*
 * Keeps the listed offers, the queue behind them and the rows in step. An offer enters through
 * List or waits through PutBehind; TakeBehind only hands the oldest one back, and the caller still
 * has to list it. A row's offerNumber is the position of its offer in m_offers counted from 1, so
 * BringToFront and DropFront renumber the rows whenever they change that order. Rows hold plain
 * pointers to file records owned by their offer, so they must be removed before those records are
 * used up.
 */
#include "chat/pending_file_offers.h"

#include "chat/file_receive_window.h"
#include "common/string_helpers.h"
#include "transfer/received_name.h"

#include <algorithm>

PendingFileOffers::Queued PendingFileOffers::PutBehind(PendingOffer offer)
{
    if (m_behind.size() >= kMaxOffersBehind) return Queued::kRefused;
    m_behind.push_back(std::move(offer));
    if (m_behindTold) return Queued::kBehind;
    // Stays set until the queue runs empty, so a run of waiting offers gives kFirstBehind once and
    // kBehind after that.
    m_behindTold = true;
    return Queued::kFirstBehind;
}

bool PendingFileOffers::FirstRefusal()
{
    if (m_refusalTold) return false;
    m_refusalTold = true;
    return true;
}

std::optional<PendingOffer> PendingFileOffers::TakeBehind()
{
    if (m_behind.empty() || !HasRoom()) return std::nullopt;
    PendingOffer offer = std::move(m_behind.front());
    m_behind.pop_front();
    // An emptied queue ends the run: the next offer put behind is reported as the first again.
    if (m_behind.empty()) m_behindTold = false;
    return offer;
}

std::size_t PendingFileOffers::List(PendingOffer offer, const RenamedName& renamed)
{
    // The new rows go to the end, so the old row count is the index of the first one. For an offer
    // without files it is one past the last row.
    const std::size_t firstRow = m_rows.size();
    // Taken before the offer is appended: with two offers listed, the new one gets number 3.
    const int offerNumber = static_cast<int>(m_offers.size()) + 1;
    for (const auto& file : offer.files->files) {
        // The name is settled here once, so that the row, the request and the save all use the safe one.
        CheckedName checked = CheckReceivedName(file->path);
        // The report has to come before the assignment below, which overwrites the offered name.
        if (checked.changed) renamed(EscapedNameText(file->path), checked.name);
        file->path = std::move(checked.name);
        FileEntry row;
        row.status = kRowWaiting;
        row.isFile = ItemKind(file->attributes) == kItemFolder ? 0 : 1;
        CopyStringN(row.name, file->path.c_str(), sizeof row.name);
        row.size = file->size;
        // The pointer stays good when the offer is moved into m_offers below, because that moves
        // only the unique_ptr and not the records.
        row.record = file.get();
        m_nextRowId = NextFileId(m_nextRowId);
        // Row and record share the id, which is how RemoveRowsOf finds the rows of an offer.
        row.id = file->fileId = m_nextRowId;
        row.time = offer.arrivalTime;
        row.offerNumber = offerNumber;
        m_rows.push_back(row);
    }
    m_offers.push_back(std::move(offer));
    return firstRow;
}

bool PendingFileOffers::BringToFront(int row)
{
    // The index is not checked here; the caller must pass an existing row.
    const int number = m_rows[row].offerNumber;
    if (number <= 1) return true;
    const int k = number - 1;
    if (k >= static_cast<int>(m_offers.size())) return false;
    // The two offers trade places and the rest stay. Bringing offer 3 forward makes the old first
    // one number 3, and offer 2 keeps its number.
    std::swap(m_offers[0], m_offers[k]);
    for (FileEntry& entry : m_rows) {
        if (entry.offerNumber == 1)
            entry.offerNumber = k + 1;
        else if (entry.offerNumber == k + 1)
            entry.offerNumber = 1;
    }
    return true;
}

void PendingFileOffers::DropFront()
{
    if (!m_offers.empty()) m_offers.erase(m_offers.begin());
    // Room again: the next refusal is told anew.
    m_refusalTold = false;
    // The others move up by one, so 2 becomes 1. Rows of the dropped offer that are still listed
    // go to 0 and stay there.
    for (FileEntry& row : m_rows) {
        if (row.offerNumber > 0) --row.offerNumber;
    }
}

void PendingFileOffers::RemoveRowsOf(const PendingOffer& offer)
{
    for (const auto& file : offer.files->files) {
        const DWORD rowId = file->fileId;
        std::erase_if(m_rows, [rowId](const FileEntry& row) { return row.id == rowId; });
    }
}

void PendingFileOffers::RemoveRow(std::size_t row)
{
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
}

void PendingFileOffers::SetRowState(const SharedFileRecord* file, int state,
                                    const std::function<void(const FileEntry&)>& arrived)
{
    const auto moveToReceived = [&](std::size_t row) {
        FileEntry entry = m_rows[row];
        // The copy handed on outlives its place in the list, so it must not keep a pointer to a
        // record the offer owns.
        entry.record = nullptr;
        RemoveRow(row);
        arrived(entry);
    };
    // Going backwards keeps the indexes still to be visited valid when a row is erased. Rows
    // already marked received are handed over on the way, but the loop ends at the row of file, so
    // those above it wait for a later call.
    for (std::size_t i = m_rows.size(); i-- > 0;) {
        FileEntry& row = m_rows[i];
        if (row.status == kRowReceived) {
            moveToReceived(i);
            continue;
        }
        if (row.record != file) continue;
        row.status = state;
        if (state == kRowReceived) {
            moveToReceived(i);
        } else if (row.isFile) {
            // A file's row takes over the size now in its record; a folder's row keeps its own.
            row.size = file->size;
        }
        break;
    }
}

const PendingOffer* PendingFileOffers::MarkWithdrawn(DWORD address, DWORD port, DWORD packetNo)
{
    const auto withdrawn = [&](const PendingOffer& offer) {
        return offer.address == address && offer.port == port && offer.packetNo == packetNo;
    };
    // An offer in the queue has no rows yet, so it is marked silently and null is returned; the
    // mark travels with it when it is listed.
    const auto behind = std::find_if(m_behind.begin(), m_behind.end(), withdrawn);
    if (behind != m_behind.end()) {
        behind->withdrawalHeard = true;
        return nullptr;
    }
    const auto found = std::find_if(m_offers.begin(), m_offers.end(), withdrawn);
    // A repeated notice for a marked offer gives null, so the caller acts on it once.
    if (found == m_offers.end() || found->withdrawalHeard) return nullptr;
    found->withdrawalHeard = true;
    return &*found;
}

void PendingFileOffers::SetChosen(bool chosen)
{
    // Offers still behind the list are not touched; they keep their own flag when listed.
    for (PendingOffer& offer : m_offers) offer.chosen = chosen;
}

FileEntry* PendingFileOffers::RowOf(DWORD rowId)
{
    // The pointer returned holds only until rows are added or removed.
    for (FileEntry& row : m_rows) {
        if (row.id == rowId) return &row;
    }
    return nullptr;
}

bool PendingFileOffers::IsReceiving() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const FileEntry& row) { return row.status == kRowReceiving; });
}

bool PendingFileOffers::HasWaitingRow() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const FileEntry& row) { return row.status == kRowWaiting; });
}

std::string PendingFileOffers::Names(const PendingOffer& offer)
{
    std::string names;
    for (const auto& file : offer.files->files)
        names += (names.empty() ? "" : ", ") + file->path;
    return names;
}
