/*
 * Moves a file or folder into the user's trash by renaming it. The GBK path is turned into an
 * absolute UTF-8 one, a free name is reserved by creating its info file, the info text is written,
 * and only then is the object renamed into the files folder. A failure after the reservation
 * removes the info file again, so no record is left for an object that stayed where it was. The
 * cause travels in errno.
 */
#include "platform/trash.h"

#include "platform/clock.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The trash info file holds the original path as a URL path: bytes outside the safe set are escaped.
std::string EscapeUrlPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep c >> 4 within 0 to 15 for non-ASCII text; a space (0x20) becomes "%20".
    for (const unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::string_view("/-_.~").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string TrashInfoText(const std::string& originalPath)
{
    const std::tm now = LocalNow();
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &now);
    return "[Trash Info]\nPath=" + EscapeUrlPath(originalPath) + "\nDeletionDate=" + date + "\n";
}

bool MakePrivateFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Creates info/<name>.trashinfo for the first name that neither the info nor the files folder holds;
// creating it exclusively reserves the name.
bool ReserveTrashName(const std::string& trash, const std::string& baseName, std::string& name,
                      std::string& infoPath)
{
    for (int number = 1; number < 10000; ++number) {
        // For "a.txt" the candidates are "a.txt", "a.txt.2", "a.txt.3" and so on up to
        // "a.txt.9999".
        name = number == 1 ? baseName : baseName + "." + std::to_string(number);
        infoPath = trash + "/info/" + name + ".trashinfo";
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        close(fd);
        struct stat taken {};
        // lstat also sees a dangling link as taken. In that case the reservation is given back and
        // the next number tried.
        if (lstat((trash + "/files/" + name).c_str(), &taken) != 0) return true;
        unlink(infoPath.c_str());
    }
    errno = EEXIST;
    return false;
}

}  // namespace

bool MoveToTrash(const std::string& path)
{
    std::error_code error;
    std::filesystem::path native = GbkToUtf8(path);
    if (native.empty()) {
        errno = ENOENT;
        return false;
    }
    native = std::filesystem::absolute(native, error).lexically_normal();
    if (!error && !native.has_filename()) native = native.parent_path();  // "a/" names the folder a
    struct stat info {};
    // lstat looks at a link itself, so a link is trashed rather than its target, even when that
    // target is gone.
    if (error || !native.has_filename() || lstat(native.c_str(), &info) != 0) {
        if (error) errno = error.value();
        if (!native.has_filename()) errno = EINVAL;  // the root itself
        return false;
    }

    const std::string trash = GbkToUtf8(UserDataHome()) + "/Trash";
    // The error is not read here: without this folder, creating the trash folder below fails and
    // sets errno.
    std::filesystem::create_directories(GbkToUtf8(UserDataHome()), error);
    if (!MakePrivateFolder(trash) || !MakePrivateFolder(trash + "/files") ||
        !MakePrivateFolder(trash + "/info"))
        return false;

    std::string name;
    std::string infoPath;
    if (!ReserveTrashName(trash, native.filename().string(), name, infoPath)) return false;

    const std::string text = TrashInfoText(native.string());
    FILE* file = std::fopen(infoPath.c_str(), "w");
    bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here first.
    if (file != nullptr && std::fclose(file) != 0) ok = false;
    if (ok && rename(native.c_str(), (trash + "/files/" + name).c_str()) == 0) return true;
    // unlink may overwrite errno, so the original cause is kept across it.
    const int saved = errno;
    unlink(infoPath.c_str());
    errno = saved;
    return false;
}
