/*
 * Converts share pins between their stored text and lists of device, inode and stamp, and takes
 * new pins from the file system. Parsing drops an entry it cannot read whole rather than keep part
 * of its pins. PlaceOfShare parts a share's path into the holding folder and the item's name; the
 * pinning functions open that folder through FolderDescriptor and look the item up in it by name.
 * PinSharedFolder and StampPins bring older pins up to date and change nothing when the place no
 * longer passes.
 */
#include "net/share_pins.h"

#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kSharePinsFileName = "TovikSharePins.txt";
constexpr const char* kSharedFoldersPinned = "::folders";

std::string SharePinsPath(const std::string& settingsPath)
{
    return settingsPath.empty() ? std::string() : JoinPathText(GetPathFolder(settingsPath), kSharePinsFileName);
}

// A stamp of 0 means none and is left out: 5 and 12 with stamp 99, then 5 and 40 without one,
// become "5.12.99/5.40".
std::string PinText(const FolderPins& pins)
{
    std::string text;
    for (const FolderPin& pin : pins) {
        text += (text.empty() ? "" : "/") + std::to_string(pin.device) + "." + std::to_string(pin.inode);
        if (pin.stamp != 0) text += "." + std::to_string(pin.stamp);
    }
    return text;
}

// A whole decimal number, as the text holds it.
bool ReadNumber(const std::string& text, std::uint64_t& number)
{
    // strtoull alone would take leading blanks and a sign, so anything but digits is refused
    // first. A number beyond 64 bits shows only in errno, which is cleared beforehand because
    // success leaves it as it was.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    number = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// Pins from their text ("device.inode" or "device.inode.stamp" each); none when any part is not that.
FolderPins PinsOfText(const std::string& text)
{
    FolderPins pins;
    for (const std::string& part : SplitString(text, "/", false, true)) {
        std::vector<std::string> numbers;
        // Splits at each dot and ends with the piece after the last one. Empty pieces are kept, so
        // "5..9" gives three, of which the middle one fails in ReadNumber.
        for (std::size_t start = 0, dot = 0; dot != std::string::npos; start = dot + 1) {
            dot = part.find('.', start);
            numbers.push_back(part.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        }
        FolderPin pin;
        if (numbers.size() < 2 || numbers.size() > 3 || !ReadNumber(numbers[0], pin.device) ||
            !ReadNumber(numbers[1], pin.inode) || (numbers.size() == 3 && !ReadNumber(numbers[2], pin.stamp)))
            return {};
        pins.push_back(pin);
    }
    return pins;
}

}  // namespace

StoredSharePins ParseSharePins(const std::string& stored)
{
    StoredSharePins pins;
    for (const std::string& entry : SplitString(stored, "||", false, true)) {
        // The last "::" parts the entry, since a path may hold that pair too and valid pins do
        // not. The mark "::folders" has it at 0 and is skipped.
        const std::size_t separator = entry.rfind("::");
        if (separator == std::string::npos || separator == 0) continue;
        FolderPins parsed = PinsOfText(entry.substr(separator + 2));
        if (!parsed.empty()) pins[entry.substr(0, separator)] = std::move(parsed);
    }
    return pins;
}

std::string JoinSharePins(const StoredSharePins& pins)
{
    std::string joined;
    // Only the first entry is preceded by the mark, as in "::folders||/a/b::5.12"; with no shares
    // the text is empty, without the mark.
    for (const auto& [path, folders] : pins)
        joined += (joined.empty() ? kSharedFoldersPinned : "") + std::string("||") + path + "::" + PinText(folders);
    return joined;
}

bool PinsHoldSharedFolders(const std::string& stored)
{
    return stored.starts_with(std::string(kSharedFoldersPinned) + "||") || stored == kSharedFoldersPinned;
}

std::string ReadSharePins(const std::string& settingsPath)
{
    std::string pins;
    const std::string path = SharePinsPath(settingsPath);
    if (path.empty() || !ReadWholeFile(path, pins)) return {};
    return pins;
}

bool WriteSharePins(const std::string& settingsPath, const std::string& pins)
{
    const std::string path = SharePinsPath(settingsPath);
    return !path.empty() && WriteFileAtomically(path, pins);
}

SharePlace PlaceOfShare(const std::string& path)
{
    std::string native = ToForwardSlashes(path);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    SharePlace place{GetPathFolder(native), GetPathFileName(native)};
    // Folder and name end up both set or both empty, so callers need to test only the folder.
    if (native.empty() || native[0] != '/' || place.name.empty()) place.folder.clear();
    if (place.folder.empty()) place.name.clear();
    return place;
}

SharePins PartSharePins(const std::string& path, const FolderPins& pins)
{
    // "/" and each component of the place's folder, as FolderDescriptor passes them.
    const std::string folder = PlaceOfShare(path).folder;
    // For the folder "/home/ann" the count is 3: the root, home and ann. Four pins then mean a
    // shared folder, whose own pin is last; three are left whole, as for a shared file.
    std::size_t placeCount = 1;
    for (std::size_t at = 0; at < folder.size(); ++at)
        placeCount += folder[at] != '/' && (at == 0 || folder[at - 1] == '/');
    // Any other count is left whole, so that passing the place refuses it.
    if (folder.empty() || pins.size() != placeCount + 1) return {pins, std::nullopt};
    return {{pins.begin(), pins.end() - 1}, pins.back()};
}

namespace {

// Appends the pin of the shared item to pins when it is a folder in the passed place. False for a link
// there (errno ELOOP): what it will be is not known, so nothing is pinned for it yet.
bool AppendFolderPin(const FolderDescriptor& place, const std::string& name, FolderPins& pins)
{
    FolderEntryInfo item;
    if (!place.InfoOf(name, item)) return false;
    if (item.kind == FolderEntryKind::kLink) {
        errno = ELOOP;
        return false;
    }
    if (item.kind == FolderEntryKind::kFolder) pins.push_back(item.pin);
    return true;
}

}  // namespace

bool PinShare(const std::string& path, FolderPins& pins)
{
    const SharePlace place = PlaceOfShare(path);
    if (place.folder.empty()) {
        errno = EINVAL;
        return false;
    }
    const FolderDescriptor folder = FolderDescriptor::PinResolvedPath(place.folder, pins);
    if (folder.IsOpen() && AppendFolderPin(folder, place.name, pins)) return true;
    // A failed call hands back no pins, whatever was gathered on the way.
    pins.clear();
    return false;
}

void PinSharedFolder(const std::string& path, FolderPins& pins)
{
    const SharePlace place = PlaceOfShare(path);
    if (place.folder.empty()) return;
    const FolderDescriptor folder = FolderDescriptor::PassPinnedPath(place.folder, pins);
    if (folder.IsOpen()) AppendFolderPin(folder, place.name, pins);
}

void StampPins(const std::string& path, FolderPins& pins)
{
    if (std::all_of(pins.begin(), pins.end(), [](const FolderPin& pin) { return pin.stamp != 0; })) return;
    FolderPins now;
    if (!PinShare(path, now) || now.size() != pins.size()) return;
    // Every pin is compared before the first stamp is written, so a mismatch in the last folder
    // leaves the whole list untouched.
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (!PassesPin(now[i], pins[i])) return;
    // Only the missing stamps are taken: one stored is never replaced by another.
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (pins[i].stamp == 0) pins[i].stamp = now[i].stamp;
}
