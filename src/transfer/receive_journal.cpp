#include "transfer/receive_journal.h"

#include "common/hex_text.h"
#include "common/path_helpers.h"
#include "platform/file_system.h"
#include "platform/folder_descriptor.h"
#include "transfer/file_receive_job.h"
#include "transfer/receive_leftovers.h"

#include <atomic>
#include <sstream>

namespace {

std::atomic<ReceiveJournal*> g_installed{nullptr};

// Paths and names may hold any byte but NUL, so each is written as hex on a line of its own.
std::string ToHex(const std::string& bytes)
{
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
        bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

}  // namespace

ReceiveJournal::ReceiveJournal(std::string path) : m_path(std::move(path)) {}

std::uint64_t ReceiveJournal::Add(const JournalEntry& entry)
{
    const std::lock_guard lock(m_mutex);
    const std::uint64_t number = m_next++;
    m_entries[number] = entry;
    Store();
    return number;
}

void ReceiveJournal::Remove(std::uint64_t number)
{
    const std::lock_guard lock(m_mutex);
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
    if (!ReadWholeFile(m_path, text)) return entries;
    std::istringstream lines(text);
    std::string kind, folder, name;
    while (std::getline(lines, kind) && std::getline(lines, folder) && std::getline(lines, name)) {
        JournalEntry entry;
        entry.isFolder = kind == "folder";
        if ((entry.isFolder || kind == "file") && FromHex(folder, entry.saveFolder) && FromHex(name, entry.name))
            entries.push_back(std::move(entry));
    }
    return entries;
}

void ReceiveJournal::Store()
{
    std::string text;
    for (const auto& [number, entry] : m_entries)
        text += std::string(entry.isFolder ? "folder" : "file") + "\n" + ToHex(entry.saveFolder) + "\n" +
                ToHex(entry.name) + "\n";
    CreateFolderTree(GetPathFolder(m_path));
    WritePrivateFileAtomically(m_path, text);
}

void RemovePartialFilesOfKilledReceives(ReceiveJournal& journal)
{
    for (const JournalEntry& entry : journal.ReadStored()) {
        const FolderDescriptor save = FolderDescriptor::OpenPath(entry.saveFolder);
        if (!save.IsOpen()) continue;
        if (!entry.isFolder) {
            // Only a plain partial file: a link or folder of that name is no leftover of a receive.
            FolderEntryKind kind{};
            if (IsPartialName(entry.name) && save.KindOf(entry.name, kind) && kind == FolderEntryKind::kFile)
                save.RemoveFile(entry.name);
            continue;
        }
        const FolderDescriptor filled = save.Enter(entry.name);
        if (filled.IsOpen()) RemovePartialFilesBelow(filled);
    }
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
