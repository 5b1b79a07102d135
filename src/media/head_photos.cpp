/*
 * Keeps picture files in one folder and finds them again by name alone, since the name carries the
 * digit, the identity and the id. HeadPhotoStore charges the sender first, deletes the files that
 * have to make way and then lets StoreHeadPhoto write; a failed write gives the charge back.
 * Look-ups take another path: a sorted folder listing shared by the whole process, which learns of
 * new files from the folder's own time stamp and not by being told of them.
 */
#include "media/head_photos.h"

#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "platform/file_system.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kIdentityLength = 12;
// One digit, 12 identity characters and 8 hex digits make 21; with the extension a full name has
// 25 characters.
constexpr std::size_t kTitleLength = 1 + kIdentityLength + 8;
constexpr std::string_view kExtension = ".bmp";

std::string FilePrefix(int digit, const std::string& key)
{
    return std::to_string(digit) + key;
}

// Judges by the name alone, so a directory can match too, and the part between prefix and
// extension may have any length; callers check the type and, where it matters, the length.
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

// The folder's listing kept between look-ups: each newcomer to the host list is looked up, and the
// folder holds thousands. It is read again when the folder changed, and at every look-up while its
// last change is recent: a change within the same tick of the file system's clock would not show.
class HeadPhotoListing {
public:
    // The first entry of a listing (sorted by name) that is a photo file with that prefix.
    bool FindFirst(const std::string& folder, const std::string& prefix, FileFindData& found)
    {
        FileFindData stamp;
        // The stamp is taken before the listing is read: a file added between the two leaves the
        // kept stamp older than the folder's, and the next look-up reads again.
        if (!ReadFileInfo(folder, stamp)) return false;
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_trusted || folder != m_folder || !SameStamp(stamp, m_stamp)) {
            const auto readAt = std::chrono::system_clock::now();
            std::vector<FileFindData> entries;
            if (!ListFolder(folder, entries)) return false;
            m_folder = folder;
            m_stamp = stamp;
            m_entries = std::move(entries);
            const auto changedAt = std::chrono::system_clock::time_point(
                std::chrono::seconds(stamp.lastWriteTime) + std::chrono::nanoseconds(stamp.lastWriteNanoseconds));
            // A folder changed at 10.0 s and read at 11.5 s has an age of 1.5 s, so the listing
            // serves this look-up only; read at 12.0 s or later, it is kept until the stamp
            // differs. A change time ahead of the clock gives a negative age and is not trusted
            // either.
            m_trusted = readAt - changedAt >= kSettled;
        }
        // Names that share a prefix stand together in a sorted list, so the search jumps to the
        // first name not below the prefix and stops at the first one without it.
        auto entry = std::lower_bound(m_entries.begin(), m_entries.end(), prefix,
                                      [](const FileFindData& e, const std::string& p) { return e.name < p; });
        for (; entry != m_entries.end() && entry->name.compare(0, prefix.size(), prefix) == 0; ++entry) {
            if (!IsPhotoFileOf(*entry, prefix)) continue;
            found = *entry;
            return true;
        }
        return false;
    }

private:
    // Longer than the coarsest clock of a file system the folder may lie on.
    static constexpr auto kSettled = std::chrono::seconds(2);

    static bool SameStamp(const FileFindData& a, const FileFindData& b)
    {
        return a.device == b.device && a.inode == b.inode && a.lastWriteTime == b.lastWriteTime &&
               a.lastWriteNanoseconds == b.lastWriteNanoseconds;
    }

    std::mutex m_mutex;
    std::string m_folder;
    FileFindData m_stamp;
    bool m_trusted = false;
    std::vector<FileFindData> m_entries;
};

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
    // A 32-bit count fills exactly 8 digits, which FindHeadPhotoFile relies on: purpose 1,
    // identity 001122AABBCC and 48054 bytes give 0001122AABBCC0000bbb6.bmp.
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
    // One listing serves all callers, under its own lock; it holds a single folder, so look-ups
    // that alternate between work folders read the disk each time.
    static HeadPhotoListing listing;
    FileFindData entry;
    if (!listing.FindFirst(folder, FilePrefix(digit, key), entry)) return 0;
    // Only the first match counts, as a folder listing gives it.
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
    if (entry.name.size() != kTitleLength + kExtension.size()) return 0;
    const std::string digits = entry.name.substr(1 + kIdentityLength, 8);
    if (path != nullptr) *path = JoinPathText(folder, entry.name);
    // The result can use 0 for "none" because StoreHeadPhoto refuses a zero count.
    return static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 16));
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
    // Oldest first is the order Carry asks for, so that TrimCarried takes photos from the front by
    // age.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FileFindData& a, const FileFindData& b) { return a.lastWriteTime < b.lastWriteTime; });
    // The key is the first 13 characters, digit and identity, the same text FilePrefix builds, so
    // a photo stored later replaces the carried entry instead of being counted twice.
    for (const FileFindData& entry : entries)
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && entry.name.size() == kTitleLength + kExtension.size())
            m_held.Carry(entry.name.substr(0, 1 + kIdentityLength), entry.size);
    for (const std::string& gone : m_held.TrimCarried()) RemovePhotos(folder, gone);
}

BOOL HeadPhotoStore::Store(const std::string& workFolder, const BYTE* data, std::size_t size, int purpose,
                           const std::string& identity, DWORD byteCount, DWORD address, SourceClass sourceClass)
{
    // Arguments StoreHeadPhoto would refuse are refused here first, because a charge can already
    // push other photos out.
    if (data == nullptr || size == 0 || byteCount == 0 || (purpose != 1 && purpose != 2)) return FALSE;
    const std::string key = HeadPhotoKey(identity);
    if (key.empty()) return FALSE;
    Open(workFolder);
    const std::string prefix = FilePrefix(purpose - 1, key);
    const HeldFiles::Admission admission = m_held.Charge(prefix, address, sourceClass, size);
    const std::string folder = HeadPhotoFolder(workFolder);
    // Done before the admission is looked at: files that made way are off the account even when
    // the new one is refused.
    for (const std::string& gone : admission.evicted) RemovePhotos(folder, gone);
    if (!admission.admitted) return FALSE;
    if (StoreHeadPhoto(workFolder, data, size, purpose, identity, byteCount)) return TRUE;
    m_held.Release(prefix);
    return FALSE;
}
