#include "transfer/offer_folder.h"

#include "transfer/free_space_reserve.h"
#include "transfer/receive_leftovers.h"

#include <cerrno>

namespace {

// The base folder is the user's choice, links and all; what lies below it is entered by descriptor, so
// that an entry planted where a folder of the offer goes is never followed.
FolderDescriptor EnterAlong(const std::string& basePath, const std::vector<std::string>& names)
{
    FolderDescriptor folder = FolderDescriptor::OpenPath(basePath);
    for (const std::string& name : names) {
        if (!folder.IsOpen()) break;
        folder = folder.Enter(name);
    }
    return folder;
}

// Makes the folder unless that would eat into the file system's reserve beside what running receives
// may still write (errno ENOSPC then), so that offers refused for a full disk make no folders.
bool MakeFolderWithinReserve(const FolderDescriptor& parent, const std::string& name)
{
    FolderEntryKind kind;
    if (!parent.KindOf(name, kind) &&
        !SharedFreeSpaceClaims().Fits([&parent](FileSystemSpace& space) { return parent.ReadSpace(space); },
                                      {0, 1})) {
        errno = ENOSPC;
        return false;
    }
    return parent.MakeFolder(name);
}

}  // namespace

bool OfferFolder::Make(const std::string& basePath, const std::vector<std::string>& names)
{
    Close();
    if (m_journalInstalled) m_journal = InstalledReceiveJournal();
    m_basePath = basePath;
    m_names = names;
    std::string along;
    for (const std::string& name : names)
        along += (along.empty() ? "" : "/") + name;
    // Recorded before they exist, so that a kill at any moment leaves none unrecorded.
    if (m_journal != nullptr && !names.empty())
        m_journalNumber = m_journal->Add({basePath, along, JournalItem::kOfferFolders});
    FolderDescriptor folder = FolderDescriptor::OpenPath(basePath);
    for (std::size_t level = 0; level < names.size() && folder.IsOpen(); ++level) {
        const bool made = MakeFolderWithinReserve(folder, names[level]) || errno == EEXIST;
        folder = made ? folder.Enter(names[level]) : FolderDescriptor();  // closing keeps errno
    }
    m_made = folder.IsOpen();
    if (m_made) return true;
    const int reason = errno;
    Close();
    errno = reason;
    return false;
}

std::function<FolderDescriptor()> OfferFolder::Opener() const
{
    if (!m_made) return {};
    return [basePath = m_basePath, names = m_names] { return EnterAlong(basePath, names); };
}

void OfferFolder::Close()
{
    if (!m_names.empty()) {
        const FolderDescriptor base = FolderDescriptor::OpenPath(m_basePath);
        if (base.IsOpen()) RemoveEmptyFoldersAlong(base, m_names);
    }
    if (m_journal != nullptr && m_journalNumber != 0) m_journal->Remove(m_journalNumber);
    m_journalNumber = 0;
    m_names.clear();
    m_made = false;
}
