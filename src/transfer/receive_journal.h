#pragma once
// The receives in progress, kept in a small file so that what a run that was killed left unfinished can
// be removed at the next start. The file holds the save folder and the top item of each receive (the
// partial file of a single file, or the folder being filled) and the folders the automatic receive
// made for an offer. Names and paths are GBK.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

enum class JournalItem {
    kPartialFile,   // a single file's partial file, in saveFolder
    kStreamFolder,  // the folder a stream fills, in saveFolder
    kOfferFolders,  // "sender/offer": folders made one inside the other in saveFolder, for an offer
};

struct JournalEntry {
    std::string saveFolder;
    std::string name;
    JournalItem kind = JournalItem::kPartialFile;
};

// Deepest folder a receive fills or a clean-up walks.
inline constexpr std::size_t kMaxReceivedFolderDepth = 64;

class ReceiveJournal {
public:
    // The journal file at path; only the user can read it. Nothing is read or written yet.
    explicit ReceiveJournal(std::string path);

    // Records a receive in progress; the number given back removes it.
    std::uint64_t Add(const JournalEntry& entry);
    void Remove(std::uint64_t number);
    // What the file holds now: at start, the receives of a run that was killed.
    std::vector<JournalEntry> ReadStored() const;
    // Forgets every entry, those in the file too.
    void Clear();

private:
    void Store();

    std::string m_path;
    std::mutex m_mutex;
    std::map<std::uint64_t, JournalEntry> m_entries;
    std::uint64_t m_next = 1;
};

// Removes what the receives the journal holds left unfinished, then empties it: partial files, the
// empty folders of a stream, and the offers' folders that are empty. Links are never followed and
// complete files stay with their folders. For start-up, before any receive of this run.
void RemoveLeftoversOfKilledReceives(ReceiveJournal& journal);

// The journal of this run, set once at start-up; a receive made while none is set keeps no journal.
void InstallReceiveJournal(ReceiveJournal* journal);
ReceiveJournal* InstalledReceiveJournal();
