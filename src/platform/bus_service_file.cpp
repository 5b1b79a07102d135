/*
 * Writes and removes the D-Bus activation file for a service in the user's data folder. The
 * program path is converted to UTF-8, checked and shell-quoted before it becomes the Exec value.
 */
#include "platform/bus_service_file.h"

#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"

#include <cerrno>

namespace {

std::string ServicesFolder()
{
    return UserDataHome() + "/dbus-1/services";
}

// The bus splits Exec as a shell would: inside single quotes nothing is special, and a quote itself
// is closed, escaped and reopened.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // The path it's becomes 'it'\''s', which the shell rules join into one word again.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

std::string BusServiceFilePath(const std::string& serviceName)
{
    return ServicesFolder() + "/" + serviceName + ".service";
}

bool InstallBusServiceFile(const std::string& serviceName, const std::string& programPath)
{
    const std::string program = GbkToUtf8(programPath);
    // A line break would end the Exec line early; the check comes before anything is created on
    // disk.
    if (program.find_first_of("\r\n") != std::string::npos) return false;
    if (!CreateFolderTree(ServicesFolder())) return false;
    const std::string text = "[D-BUS Service]\nName=" + serviceName + "\nExec=" + ShellQuoted(program) + "\n";
    return WriteFileAtomically(BusServiceFilePath(serviceName), text);
}

bool RemoveBusServiceFile(const std::string& serviceName)
{
    // Relies on RemovePath leaving ENOENT in errno when the file is missing.
    return RemovePath(BusServiceFilePath(serviceName)) || errno == ENOENT;
}
