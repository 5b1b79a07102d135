#pragma once
// Keeps a plug-in library that brought the program down while loading from doing so at every start.
// A marker file is written before the program runs any of the library's code and removed when that
// is over; a marker still there at the next start names a library that crashed (or hung until the
// program was killed), which is then skipped until the library file changes.
#include <string>

class PluginLoadGuard {
public:
    // markerFolder (GBK) is made when missing.
    explicit PluginLoadGuard(std::string markerFolder);

    // True when the library's marker remains from an earlier run and the file is the same one; a
    // marker of a file that has changed since is removed.
    bool IsBlocked(const std::string& libraryPath) const;
    // Call before running the library's code, and End when it returned.
    void Begin(const std::string& libraryPath) const;
    void End(const std::string& libraryPath) const;

private:
    std::string MarkerPath(const std::string& libraryPath) const;

    std::string m_folder;
};
