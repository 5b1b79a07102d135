/*
 * Makes a crash visible to the next run: Begin writes the library's size and write time to a
 * marker file, End deletes it, and IsBlocked compares a leftover marker with the file as it is
 * now.
 */
#include "plugins/plugin_load_guard.h"

#include "common/path_helpers.h"
#include "platform/file_system.h"

#include <cstdio>

namespace {

// What identifies one version of the file: its size and its last write time.
std::string FileIdentity(const std::string& path)
{
    FileFindData info;
    if (!ReadFileInfo(path, info)) return {};
    // Each 64-bit number takes at most 20 characters, so with the blank and the terminator 42 of
    // the 64 are used.
    char text[64];
    std::snprintf(text, sizeof text, "%llu %lld", static_cast<unsigned long long>(info.size),
                  static_cast<long long>(info.lastWriteTime));
    return text;
}

}  // namespace

PluginLoadGuard::PluginLoadGuard(std::string markerFolder) : m_folder(std::move(markerFolder))
{
    CreateFolder(m_folder);
}

std::string PluginLoadGuard::MarkerPath(const std::string& libraryPath) const
{
    return m_folder + "/" + GetPathFileName(libraryPath);
}

bool PluginLoadGuard::IsBlocked(const std::string& libraryPath) const
{
    std::string marker;
    if (!ReadWholeFile(MarkerPath(libraryPath), marker)) return false;
    if (marker == FileIdentity(libraryPath)) return true;
    // The file differs from the one marked, so the old marker no longer counts.
    RemovePath(MarkerPath(libraryPath));
    return false;
}

void PluginLoadGuard::Begin(const std::string& libraryPath) const
{
    WriteFileAtomically(MarkerPath(libraryPath), FileIdentity(libraryPath));
}

void PluginLoadGuard::End(const std::string& libraryPath) const
{
    RemovePath(MarkerPath(libraryPath));
}
