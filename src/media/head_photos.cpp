#include "media/head_photos.h"

#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kIdentityLength = 12;
constexpr std::size_t kTitleLength = 1 + kIdentityLength + 8;
constexpr std::string_view kExtension = ".bmp";

std::string FilePrefix(int digit, const std::string& key)
{
    return std::to_string(digit) + key;
}

bool IsPhotoFileOf(const FileFindData& entry, const std::string& prefix)
{
    const std::string& name = entry.name;
    return name.size() > kExtension.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
}

// Removes the files of that digit and identity.
void RemovePhotos(const std::string& folder, const std::string& prefix)
{
    std::vector<FileFindData> entries;
    ListFolder(folder, entries);
    for (const FileFindData& entry : entries)
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsPhotoFileOf(entry, prefix))
            RemovePath(JoinPathText(folder, entry.name));
}

}  // namespace

std::string HeadPhotoFolder(const std::string& workFolder)
{
    return JoinPathText(JoinPathText(workFolder, "tovik"), "UserHeadPhoto");
}

std::string HeadPhotoKey(const std::string& identity)
{
    const std::string key(TrimRightWhiteSpace(identity));
    if (key.size() != kIdentityLength) return "";
    for (const char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c))) return "";
    return key;
}

BOOL StoreHeadPhoto(const std::string& workFolder, const BYTE* data, std::size_t size, int purpose,
                    const std::string& identity, DWORD byteCount)
{
    if (data == nullptr || size == 0 || byteCount == 0) return FALSE;
    if (purpose != 1 && purpose != 2) return FALSE;
    const std::string key = HeadPhotoKey(identity);
    if (key.empty()) return FALSE;
    const std::string folder = HeadPhotoFolder(workFolder);
    if (!CreateFolderTree(folder)) return FALSE;

    const std::string prefix = FilePrefix(purpose - 1, key);
    RemovePhotos(folder, prefix);

    char count[16];
    std::snprintf(count, sizeof count, "%08x", static_cast<unsigned>(byteCount));
    const std::string path = JoinPathText(folder, prefix + count + std::string(kExtension));
    // A peer's picture: readable by the user only.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    return WritePrivateFileAtomically(path, bytes) ? TRUE : FALSE;
}

DWORD FindHeadPhotoFile(const std::string& workFolder, int digit, const std::string& identity, std::string* path)
{
    const std::string key = HeadPhotoKey(identity);
    if (key.empty()) return 0;
    const std::string folder = HeadPhotoFolder(workFolder);
    std::vector<FileFindData> entries;
    if (!ListFolder(folder, entries)) return 0;
    const std::string prefix = FilePrefix(digit, key);
    for (const FileFindData& entry : entries) {
        if (!IsPhotoFileOf(entry, prefix)) continue;
        // Only the first match counts, as a folder listing gives it.
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
        if (entry.name.size() != kTitleLength + kExtension.size()) return 0;
        const std::string digits = entry.name.substr(1 + kIdentityLength, 8);
        if (path != nullptr) *path = JoinPathText(folder, entry.name);
        return static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 16));
    }
    return 0;
}

void HeadPhotoStore::Open(const std::string& workFolder)
{
    if (m_opened && workFolder == m_workFolder) return;
    m_held = HeldFiles(m_bounds.bounds);
    m_workFolder = workFolder;
    m_opened = true;
    const std::string folder = HeadPhotoFolder(workFolder);
    std::vector<FileFindData> entries;
    ListFolder(folder, entries);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FileFindData& a, const FileFindData& b) { return a.lastWriteTime < b.lastWriteTime; });
    for (const FileFindData& entry : entries)
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && entry.name.size() == kTitleLength + kExtension.size())
            m_held.Carry(entry.name.substr(0, 1 + kIdentityLength), entry.size);
    for (const std::string& gone : m_held.TrimCarried()) RemovePhotos(folder, gone);
}

BOOL HeadPhotoStore::Store(const std::string& workFolder, const BYTE* data, std::size_t size, int purpose,
                           const std::string& identity, DWORD byteCount, DWORD address, SourceClass sourceClass)
{
    if (data == nullptr || size == 0 || byteCount == 0 || (purpose != 1 && purpose != 2)) return FALSE;
    const std::string key = HeadPhotoKey(identity);
    if (key.empty()) return FALSE;
    Open(workFolder);
    const std::string prefix = FilePrefix(purpose - 1, key);
    const HeldFiles::Admission admission = m_held.Charge(prefix, address, sourceClass, size);
    const std::string folder = HeadPhotoFolder(workFolder);
    for (const std::string& gone : admission.evicted) RemovePhotos(folder, gone);
    if (!admission.admitted) return FALSE;
    if (StoreHeadPhoto(workFolder, data, size, purpose, identity, byteCount)) return TRUE;
    m_held.Release(prefix);
    return FALSE;
}
