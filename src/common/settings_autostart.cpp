// Starting with the desktop session: the Run value "TOVIK", which the platform keeps as the session's
// autostart entry.
#include "common/app_paths.h"
#include "common/settings.h"
#include "platform/program_path.h"
#include "platform/registry.h"

#include <string>

namespace {

constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";
constexpr char kRunValue[] = "TOVIK";
constexpr std::size_t kMaxCommandLine = 263;

}  // namespace

void CSettings::SetAutoStart()
{
    const std::string program = CurrentProgramPath();
    // "1" tells the program that the session started it, so that it starts minimised.
    std::string commandLine = StartAutoMin != 0 ? "\"" + program + "\" 1" : program;
    if (GetAppPaths().localMode) commandLine += " /local";
    if (commandLine.size() > kMaxCommandLine) return;  // a cut command line would start the wrong thing
    // The Run key is always there on the system this value comes from; here it may still be missing.
    HKEY key = nullptr;
    if (RegCreateKey(HKEY_LOCAL_MACHINE, kRunKey, &key) != ERROR_SUCCESS) return;
    RegSetValueEx(key, kRunValue, REG_SZ, reinterpret_cast<const BYTE*>(commandLine.c_str()),
                  static_cast<DWORD>(commandLine.size() + 1));
    RegCloseKey(key);
}

void CSettings::RemoveAutoStart()
{
    HKEY key = nullptr;
    if (RegOpenKey(HKEY_LOCAL_MACHINE, kRunKey, &key) != ERROR_SUCCESS) return;
    RegDeleteValue(key, kRunValue);
    RegCloseKey(key);
}
