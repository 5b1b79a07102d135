#pragma once
// The program's entry in the desktop's autostart folder ($XDG_CONFIG_HOME/autostart/tovik.desktop),
// which starts it with the session. It is read and written as a start-up command line in Windows form
// (see desktop_exec_line.h); texts are GBK.
#include <string>

std::string AutostartEntryPath();

// Writes the entry atomically, readable only by the user; false (errno set) when it cannot be written.
bool WriteAutostartEntry(const std::string& commandLine);
// The command line of an existing entry; false when there is none or it has no Exec line.
bool ReadAutostartEntry(std::string& commandLine);
// false (errno ENOENT) when there was no entry.
bool RemoveAutostartEntry();
