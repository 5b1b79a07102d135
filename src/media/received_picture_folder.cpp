#include "media/received_picture_folder.h"

#include "platform/stream_io.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

namespace {

constexpr const char* kPartSuffix = ".part";
constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

bool IsPartFile(const std::string& name)
{
    const std::string suffix = kPartSuffix;
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The sub-folder of that name, made owner-only when this call makes it.
FolderDescriptor EnterOrMake(const FolderDescriptor& folder, const std::string& name)
{
    FolderDescriptor inner = folder.Enter(name);
    if (inner.IsOpen() || errno != ENOENT || !folder.MakeFolder(name)) return inner;
    inner = folder.Enter(name);
    if (inner.IsOpen()) inner.MakeOwnerOnly();
    return inner;
}

}  // namespace

bool ReceivedPictureFolder::Open(const std::string& workFolder)
{
    if (m_folder.IsOpen() && workFolder == m_workFolder) return true;
    m_folder = {};
    m_files.clear();
    m_bytes = 0;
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
    std::vector<StoredFile> kept;
    for (const std::string& name : names) {
        FolderEntryInfo info;
        if (!m_folder.InfoOf(name, info) || info.kind != FolderEntryKind::kFile) continue;
        // Left by a write that never finished, or past its age.
        if (IsPartFile(name) || info.lastWriteSeconds < oldest) {
            m_folder.RemoveFile(name);
            continue;
        }
        kept.push_back({name, info.size, info.lastWriteSeconds});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const StoredFile& a, const StoredFile& b) { return a.lastWriteSeconds < b.lastWriteSeconds; });
    m_files.assign(kept.begin(), kept.end());
    for (const StoredFile& file : m_files) m_bytes += file.size;
    while (!m_files.empty() && (m_files.size() > m_limits.files || m_bytes > m_limits.bytes)) RemoveOldest();
}

void ReceivedPictureFolder::RemoveOldest()
{
    m_folder.RemoveFile(m_files.front().name);
    m_bytes -= m_files.front().size;
    m_files.pop_front();
}

bool ReceivedPictureFolder::WriteNew(const std::string& temp, std::string_view bytes) const
{
    m_folder.RemoveFile(temp);
    FileForReceiving file;
    if (!file.Create(m_folder, temp, 0600)) return false;
    const bool written = file.Write(bytes.data(), bytes.size());
    if (file.Close() && written) return true;
    m_folder.RemoveFile(temp);
    return false;
}

bool ReceivedPictureFolder::Store(const std::string& name, std::string_view bytes)
{
    if (!m_folder.IsOpen() || IsPartFile(name) || bytes.size() > m_limits.bytes || m_limits.files == 0) return false;
    FolderEntryKind kind;
    if (m_folder.KindOf(name, kind)) return kind == FolderEntryKind::kFile;
    while (!m_files.empty() && (m_files.size() >= m_limits.files || m_bytes + bytes.size() > m_limits.bytes))
        RemoveOldest();
    const std::string temp = name + kPartSuffix;
    if (!WriteNew(temp, bytes)) return false;
    if (!m_folder.RenameWithoutReplacing(temp, name)) {
        const bool there = errno == EEXIST;
        m_folder.RemoveFile(temp);
        return there;
    }
    m_files.push_back({name, bytes.size(), static_cast<std::int64_t>(std::time(nullptr))});
    m_bytes += bytes.size();
    return true;
}
