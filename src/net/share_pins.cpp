#include "net/share_pins.h"

#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "platform/file_system.h"

#include <cerrno>
#include <cstdlib>

namespace {

constexpr const char* kSharePinsFileName = "TovikSharePins.txt";
constexpr const char* kSharedFoldersPinned = "::folders";

std::string SharePinsPath(const std::string& settingsPath)
{
    return settingsPath.empty() ? std::string() : JoinPathText(GetPathFolder(settingsPath), kSharePinsFileName);
}

std::string PinText(const FolderPins& pins)
{
    std::string text;
    for (const FolderPin& pin : pins)
        text += (text.empty() ? "" : "/") + std::to_string(pin.device) + "." + std::to_string(pin.inode);
    return text;
}

// Pins from their text; none when any part is not two numbers.
FolderPins PinsOfText(const std::string& text)
{
    FolderPins pins;
    for (const std::string& part : SplitString(text, "/", false, true)) {
        const std::size_t dot = part.find('.');
        if (dot == std::string::npos) return {};
        char* deviceEnd = nullptr;
        char* inodeEnd = nullptr;
        const FolderPin pin{std::strtoull(part.c_str(), &deviceEnd, 10),
                            std::strtoull(part.c_str() + dot + 1, &inodeEnd, 10)};
        if (deviceEnd != part.c_str() + dot || *inodeEnd != '\0' || dot == 0 || dot + 1 == part.size()) return {};
        pins.push_back(pin);
    }
    return pins;
}

}  // namespace

StoredSharePins ParseSharePins(const std::string& stored)
{
    StoredSharePins pins;
    for (const std::string& entry : SplitString(stored, "||", false, true)) {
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
    if (native.empty() || native[0] != '/' || place.name.empty()) place.folder.clear();
    if (place.folder.empty()) place.name.clear();
    return place;
}

SharePins PartSharePins(const std::string& path, const FolderPins& pins)
{
    // "/" and each component of the place's folder, as FolderDescriptor passes them.
    const std::string folder = PlaceOfShare(path).folder;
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
