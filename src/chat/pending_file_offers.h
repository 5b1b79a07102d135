#pragma once
// The files one peer offers in a chat window and the rows of its receive list: the listed offers (the
// first is the current one), the offers waiting unlisted behind them, and the rows of the listed
// offers' files. It holds no window and sends nothing: the receiver decides what each change means.
#include "platform/win_types.h"
#include "transfer/attached_file_list.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One message that offered files: its decoded list and where to fetch them.
struct PendingOffer {
    std::unique_ptr<FileShareRecord> files;
    DWORD address = 0;  // the sender's, network order
    DWORD port = 0;
    DWORD packetNo = 0;
    std::int64_t arrivalTime = 0;  // local seconds
    bool namesInUtf8 = false;      // the sender writes UTF-8: so are the names of its folder streams
    bool chosen = false;           // taken by the user's "全部接收": received into its folder unasked
    // A "files withdrawn" came from the sender's place: a connection it then closes before any byte is
    // its withdrawal, not a busy sender. Anyone on the LAN can forge that datagram, so it ends nothing.
    bool withdrawalHeard = false;
};

class PendingFileOffers {
public:
    // Offers that may wait at once in the list. Further ones wait behind them unlisted, kept at the
    // sender, and are listed in turn as listed ones go: offers forged from the peer's address that fill
    // the list delay its real one rather than refuse it. Past those too, an offer is refused (released at
    // the sender, marked as the program's refusal, not the user's). The user is told once of each.
    static constexpr std::size_t kMaxWaitingOffers = 32;
    static constexpr std::size_t kMaxOffersBehind = 96;

    // What became of an offer that found the list full.
    enum class Queued { kBehind, kFirstBehind, kRefused };
    // A changed name is reported with the offered one escaped and the one used.
    using RenamedName = std::function<void(const std::string& escapedOffered, const std::string& used)>;

    bool HasRoom() const { return m_offers.size() < kMaxWaitingOffers; }
    // Keeps the offer behind the list, or refuses it when that is full too.
    Queued PutBehind(PendingOffer offer);
    // TRUE the first time since the list last gave way: the user hears of a refusal once.
    bool FirstRefusal();
    // The oldest offer behind the list, when the list has room for it.
    std::optional<PendingOffer> TakeBehind();

    // Lists the offer: its files become waiting rows, each name made one safe component. Returns the
    // first of its rows.
    std::size_t List(PendingOffer offer, const RenamedName& renamed);
    // Makes the offer of that row the current one; FALSE when the row names no listed offer.
    bool BringToFront(int row);
    // The current offer goes, and the rows of the others move up.
    void DropFront();
    void RemoveRowsOf(const PendingOffer& offer);
    void RemoveRow(std::size_t row);
    // Sets the state of the row of file; rows that arrived are taken off the list and handed to arrived.
    void SetRowState(const SharedFileRecord* file, int state, const std::function<void(const FileEntry&)>& arrived);
    // Marks the offer of that sender and packet number withdrawn; the listed offer it newly marked, or null.
    const PendingOffer* MarkWithdrawn(DWORD address, DWORD port, DWORD packetNo);
    // Every listed offer goes into the folder of the run of "全部接收", or none does any more.
    void SetChosen(bool chosen);

    FileEntry* RowOf(DWORD rowId);
    bool IsReceiving() const;
    bool HasWaitingRow() const;
    bool Empty() const { return m_offers.empty(); }
    PendingOffer& Front() { return m_offers.front(); }
    const std::vector<PendingOffer>& Listed() const { return m_offers; }
    std::vector<FileEntry>& Rows() { return m_rows; }
    const std::vector<FileEntry>& Rows() const { return m_rows; }
    bool AnyBehind() const { return !m_behind.empty(); }

    // The names of the offer's files that wait, for a line.
    static std::string Names(const PendingOffer& offer);

private:
    std::vector<FileEntry> m_rows;     // waiting and being received, in offer order
    std::vector<PendingOffer> m_offers;  // the first is the current offer
    std::deque<PendingOffer> m_behind;   // past kMaxWaitingOffers, oldest first: not listed yet
    DWORD m_nextRowId = 0;
    bool m_refusalTold = false;
    bool m_behindTold = false;  // the user was told that offers wait behind the list
};
