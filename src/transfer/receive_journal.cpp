/*
 * Keeps a record of unfinished receives in memory and mirrors it to a file after each change,
 * three lines to an entry: kind word, save folder in hex, name in hex. At start-up the file of the
 * run before is read, what it names is cleaned up, and the journal is emptied. The journal object
 * is owned elsewhere; only a pointer to it is installed here.
 */
#include "transfer/receive_journal.h"

#include "common/hex_text.h"
#include "common/path_helpers.h"
#include "platform/file_system.h"
#include "platform/folder_descriptor.h"
#include "transfer/file_receive_job.h"
#include "transfer/receive_leftovers.h"

#include <atomic>
#include <sstream>
#include <utility>

namespace {

std::atomic<ReceiveJournal*> g_installed{nullptr};

// The journal's word for each kind of item.
constexpr std::pair<JournalItem, const char*> kKindWords[] = {
    {JournalItem::kPartialFile, "file"},
    {JournalItem::kStreamFolder, "folder"},
    {JournalItem::kOfferFolders, "offer"},
};

const char* KindWord(JournalItem kind)
{
    for (const auto& [item, word] : kKindWords)
        if (item == kind) return word;
    return "";
}

// Leaves kind untouched when the word is unknown, and the reader then drops that entry.
bool KindOfWord(const std::string& word, JournalItem& kind)
{
    for (const auto& [item, itemWord] : kKindWords)
        if (word == itemWord) {
            kind = item;
            return true;
        }
    return false;
}

// "sender/offer" as its names, outermost first.
std::vector<std::string> NamesAlong(const std::string& path)
{
    std::vector<std::string> names;
    std::istringstream parts(path);
    for (std::string name; std::getline(parts, name, '/');)
        names.push_back(name);
    return names;
}

void RemoveLeftover(const JournalEntry& entry)
{
    const FolderDescriptor save = FolderDescriptor::OpenPath(entry.saveFolder);
    // A save folder that is gone or cannot be opened leaves nothing to clean up.
    if (!save.IsOpen()) return;
    FolderEntryKind kind{};
    switch (entry.kind) {
        case JournalItem::kPartialFile:
            // Only a plain partial file: a link or folder of that name is no leftover of a receive.
            if (IsPartialName(entry.name) && save.KindOf(entry.name, kind) && kind == FolderEntryKind::kFile)
                save.RemoveFile(entry.name);
            break;
        case JournalItem::kStreamFolder:
            RemoveUnfinishedFolder(save, entry.name);
            break;
        case JournalItem::kOfferFolders:
            RemoveEmptyFoldersAlong(save, NamesAlong(entry.name));
            break;
    }
}

// Paths and names may hold any byte but NUL, so each is written as hex on a line of its own.
std::string ToHex(const std::string& bytes)
{
    // Hex keeps line breaks within a name from splitting an entry. The cast to unsigned char
    // matters where char is signed: byte 0xB9 would be negative and index outside the digits,
    // while cast it gives "b9".
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

bool FromHex(const std::string& hex, std::string& bytes)
{
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigitValue(hex[i]);
        const int low = HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        // "b9" gives 11 and 9, so 11 * 16 + 9 = 185, the byte it came from.
        bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

}  // namespace

ReceiveJournal::ReceiveJournal(std::string path) : m_path(std::move(path)) {}

std::uint64_t ReceiveJournal::Add(const JournalEntry& entry)
{
    const std::lock_guard lock(m_mutex);
    // Numbers start at 1 and are not reused within a run, which lets OfferFolder take 0 to mean
    // that nothing is recorded.
    const std::uint64_t number = m_next++;
    m_entries[number] = entry;
    Store();
    return number;
}

void ReceiveJournal::Remove(std::uint64_t number)
{
    const std::lock_guard lock(m_mutex);
    // An unknown or already removed number changes nothing and costs no write.
    if (m_entries.erase(number) != 0) Store();
}

void ReceiveJournal::Clear()
{
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
    Store();
}

std::vector<JournalEntry> ReceiveJournal::ReadStored() const
{
    std::vector<JournalEntry> entries;
    std::string text;
    // A file that cannot be read, as on a first start, counts as no entries.
    if (!ReadWholeFile(m_path, text)) return entries;
    std::istringstream lines(text);
    std::string kind, folder, name;
    // Three lines are taken before any is checked, so a bad entry is skipped without shifting
    // those after it, and an incomplete one at the end is dropped.
    while (std::getline(lines, kind) && std::getline(lines, folder) && std::getline(lines, name)) {
        JournalEntry entry;
        if (KindOfWord(kind, entry.kind) && FromHex(folder, entry.saveFolder) && FromHex(name, entry.name))
            entries.push_back(std::move(entry));
    }
    return entries;
}

// Writes all entries anew, in the order they were added. The caller must hold the mutex.
void ReceiveJournal::Store()
{
    std::string text;
    for (const auto& [number, entry] : m_entries)
        text += std::string(KindWord(entry.kind)) + "\n" + ToHex(entry.saveFolder) + "\n" +
                ToHex(entry.name) + "\n";
    CreateFolderTree(GetPathFolder(m_path));
    WritePrivateFileAtomically(m_path, text);
}

void RemoveLeftoversOfKilledReceives(ReceiveJournal& journal)
{
    // Has to come before the first Add of this run: the entries in memory start empty, and storing
    // them replaces the file, and with it the records of the killed run.
    const std::vector<JournalEntry> entries = journal.ReadStored();
    // Newest first: the folders of an offer are recorded before the receives that fill them.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        RemoveLeftover(*entry);
    // Emptied last, so a kill during the clean-up leaves the records for the next start.
    journal.Clear();
}

void InstallReceiveJournal(ReceiveJournal* journal)
{
    g_installed = journal;
}

ReceiveJournal* InstalledReceiveJournal()
{
    return g_installed;
}
