#pragma once
// The receives in progress, kept in a small file so that the partial files of a run that was killed
// can be removed at the next start. The file holds the save folder and the top item of each receive:
// the partial file of a single file, or the folder being filled. Names and paths are GBK.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A receive's top item: a partial file, or a folder whose partial files are still arriving.
struct JournalEntry {
    std::string saveFolder;
    std::string name;
    bool isFolder = false;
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

// Removes the partial files of the receives the journal holds (links are never followed; complete files
// stay), then empties it. For start-up, before any receive of this run.
void RemovePartialFilesOfKilledReceives(ReceiveJournal& journal);

// The journal of this run, set once at start-up; a receive made while none is set keeps no journal.
void InstallReceiveJournal(ReceiveJournal* journal);
ReceiveJournal* InstalledReceiveJournal();
