/*
 * Keeps the files on disk and the ledger m_held in step. Open descends to the folder and
 * ReadFolder rebuilds the ledger from what lies there; Store then charges a new file, deletes what
 * the ledger evicted for it, and writes the bytes under a temporary name before renaming them into
 * place. Store refuses until Open has succeeded.
 */
#include "media/received_picture_folder.h"

#include "platform/stream_io.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

namespace {

constexpr const char* kPartSuffix = ".part";
constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

// The name must be longer than the suffix: "7.bmp.part" counts, a bare ".part" does not.
bool IsPartFile(const std::string& name)
{
    const std::string suffix = kPartSuffix;
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The sub-folder of that name, made owner-only when this call makes it.
FolderDescriptor EnterOrMake(const FolderDescriptor& folder, const std::string& name)
{
    FolderDescriptor inner = folder.Enter(name);
    // Only ENOENT leads to making the folder; any other failure hands back the closed descriptor.
    // errno has to be read before another call can change it.
    if (inner.IsOpen() || errno != ENOENT || !folder.MakeFolder(name)) return inner;
    inner = folder.Enter(name);
    if (inner.IsOpen()) inner.MakeOwnerOnly();
    return inner;
}

}  // namespace

bool ReceivedPictureFolder::Open(const std::string& workFolder)
{
    if (m_folder.IsOpen() && workFolder == m_workFolder) return true;
    // Folder and ledger are reset together, so a failure further down leaves Store refusing
    // instead of writing to the former folder.
    m_folder = {};
    m_held = HeldFiles(m_limits.bounds);
    const FolderDescriptor work = FolderDescriptor::OpenPath(workFolder);
    if (!work.IsOpen()) return false;
    const FolderDescriptor data = EnterOrMake(work, "tovik");
    if (!data.IsOpen()) return false;
    FolderDescriptor pictures = EnterOrMake(data, "RecvFace");
    if (!pictures.IsOpen()) return false;
    // Peers choose what lands here: no other user may read it.
    pictures.MakeOwnerOnly();
    m_folder = std::move(pictures);
    m_workFolder = workFolder;
    ReadFolder();
    return true;
}

void ReceivedPictureFolder::ReadFolder()
{
    std::vector<std::string> names;
    m_folder.VisitEntries([&names](const std::string& name, FolderEntryKind kind) {
        if (kind == FolderEntryKind::kFile) names.push_back(name);
        return true;
    });
    const std::int64_t oldest = static_cast<std::int64_t>(std::time(nullptr)) - m_limits.maxAgeDays * kSecondsPerDay;
    struct Found {
        std::string name;
        FolderEntryInfo info;
    };
    std::vector<Found> kept;
    for (const std::string& name : names) {
        FolderEntryInfo info;
        if (!m_folder.InfoOf(name, info) || info.kind != FolderEntryKind::kFile) continue;
        // Left by a write that never finished, or past its age.
        if (IsPartFile(name) || info.lastWriteSeconds < oldest) {
            m_folder.RemoveFile(name);
            continue;
        }
        kept.push_back({name, info});
    }
    // Files enter the ledger oldest first; those written in the same second keep the order of the
    // visit.
    std::stable_sort(kept.begin(), kept.end(), [](const Found& a, const Found& b) {
        return a.info.lastWriteSeconds < b.info.lastWriteSeconds;
    });
    for (const Found& file : kept) m_held.Carry(file.name, file.info.size);
    Remove(m_held.TrimCarried());
}

void ReceivedPictureFolder::Remove(const std::vector<std::string>& names) const
{
    for (const std::string& name : names) m_folder.RemoveFile(name);
}

bool ReceivedPictureFolder::WriteNew(const std::string& temp, std::string_view bytes) const
{
    m_folder.RemoveFile(temp);
    FileForReceiving file;
    if (!file.Create(m_folder, temp, 0600)) return false;
    const bool written = file.Write(bytes.data(), bytes.size());
    // Close runs even after a failed write, and a failure to close counts as a failed write.
    if (file.Close() && written) return true;
    m_folder.RemoveFile(temp);
    return false;
}

bool ReceivedPictureFolder::Store(const std::string& name, std::string_view bytes, DWORD address,
                                  SourceClass sourceClass)
{
    if (!m_folder.IsOpen() || IsPartFile(name)) return false;
    FolderEntryKind kind;
    if (m_folder.KindOf(name, kind)) return kind == FolderEntryKind::kFile;
    // Only a name of one component that is free takes room.
    if (errno != ENOENT) return false;
    // Room is charged before anything is written. Evicted files go even if this one is then
    // refused or its write fails.
    const HeldFiles::Admission admission = m_held.Charge(name, address, sourceClass, bytes.size());
    Remove(admission.evicted);
    if (!admission.admitted) return false;
    const std::string temp = name + kPartSuffix;
    bool stored = WriteNew(temp, bytes);
    if (stored && !m_folder.RenameWithoutReplacing(temp, name)) {
        // EEXIST means the name was taken since the check above: that file stays and counts as
        // stored, so the charge stays too. errno is read before RemoveFile can overwrite it.
        stored = errno == EEXIST;
        m_folder.RemoveFile(temp);
    }
    if (!stored) m_held.Release(name);
    return stored;
}
