/*
 * Writes a desktop entry file that starts a given program, in a folder chosen by the requested
 * place. The desktop folder is read from the user's settings on each call, so a change there takes
 * effect without a restart. Text and paths are put together in GBK, and the entry becomes UTF-8
 * just before it is written.
 */
#include "platform/program_shortcut.h"

#include "platform/desktop_exec_line.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"

#include <sys/stat.h>

namespace {

// XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path, as xdg-user-dirs writes it; empty when absent.
std::string UserDirsDesktop()
{
    std::string bytes;
    if (!ReadWholeFile(UserConfigHome() + "/user-dirs.dirs", bytes)) return {};
    const std::string text = Utf8ToGbk(bytes);
    const std::string key = "XDG_DESKTOP_DIR=\"";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // The key must start the line, so a commented-out setting is passed over.
        if (line.rfind(key, 0) != 0) continue;
        const std::size_t close = line.find('"', key.size());
        if (close == std::string::npos) return {};
        std::string value = line.substr(key.size(), close - key.size());
        // Replaces the five characters of "$HOME": with the home folder /home/u, "$HOME/Work"
        // becomes "/home/u/Work".
        if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
        // A relative path counts as absent, which makes ShortcutFolder fall back to Desktop in the
        // home folder.
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return {};
}

}  // namespace

std::string ShortcutFolder(ShortcutPlace place)
{
    if (place == ShortcutPlace::kApplicationsMenu) return UserDataHome() + "/applications";
    const std::string desktop = UserDirsDesktop();
    return desktop.empty() ? HomeFolder() + "/Desktop" : desktop;
}

bool WriteProgramShortcut(ShortcutPlace place, const std::string& name, const std::string& programPath)
{
    // A slash in the name would make the file's path lead into another folder.
    if (name.empty() || name.find('/') != std::string::npos || programPath.empty()) return false;
    const std::string folder = ShortcutFolder(place);
    if (!CreateFolderTree(folder)) return false;
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + name +
                             "\nExec=" + FormatExecLine({programPath}) + "\nTerminal=false\n";
    const std::string path = folder + "/" + name + ".desktop";
    if (!WriteFileAtomically(path, GbkToUtf8(text))) return false;
    // Only the desktop entry needs the execute bit. When chmod fails the result is false although
    // the file has been written.
    return place != ShortcutPlace::kDesktop || chmod(GbkToUtf8(path).c_str(), 0755) == 0;
}
