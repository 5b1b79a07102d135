/*
 * Finds the user's folders from environment variables, with fallbacks, and returns them as GBK.
 * Lookup and joining stay in UTF-8, and each public function converts once, at its return.
 */
#include "platform/user_folders.h"

#include "platform/text_encoding.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    // Unset, empty and relative values all give an empty string, which callers take as the cue to
    // fall back.
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

std::string HomeFolderUtf8()
{
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return home;
    // getpwuid_r stores the strings of entry in this buffer, so pw_dir is copied into the result
    // before the buffer goes.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

}  // namespace

std::string HomeFolder()
{
    return Utf8ToGbk(HomeFolderUtf8());
}

std::string UserDataHome()
{
    const std::string dataHome = AbsoluteEnv("XDG_DATA_HOME");
    if (!dataHome.empty()) return Utf8ToGbk(dataHome);
    return Utf8ToGbk(HomeFolderUtf8() + "/.local/share");
}

std::string UserConfigHome()
{
    const std::string configHome = AbsoluteEnv("XDG_CONFIG_HOME");
    if (!configHome.empty()) return Utf8ToGbk(configHome);
    return Utf8ToGbk(HomeFolderUtf8() + "/.config");
}
