/*
 * Finds the running executable through the link the kernel keeps in /proc/self/exe.
 */
#include "platform/program_path.h"

#include "platform/text_encoding.h"

#include <climits>
#include <unistd.h>

std::string CurrentProgramPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // A completely filled buffer may hold a cut path, so it counts as failure.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof path)) return {};
    return Utf8ToGbk(std::string_view(path, static_cast<std::size_t>(length)));
}
