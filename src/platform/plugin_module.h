#pragma once
// A plug-in library opened with dlopen, its five exports looked up. Open refuses, with the reason in
// Error(), a file that is not a shared library for this machine, one that does not load, one that
// lacks an export, and one built for another version of the plug-in interfaces.
#include "plugin_api/tk_plugin.h"

#include <string>

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule() { Close(); }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // path is a GBK path. Runs the library's constructors; nothing of the plug-in's own is called.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    // Why the last Open failed, in GBK, for the log and the user.
    const std::string& Error() const { return m_error; }

    TKDllRegisterServer registerServer = nullptr;
    TKDllGetPluginClsids getPluginClsids = nullptr;
    TKDllGetClassObject getClassObject = nullptr;
    TKDllCanUnloadNow canUnloadNow = nullptr;

private:
    bool Fail(std::string error);

    void* m_handle = nullptr;
    std::string m_error;
};

// True when the file starts with an ELF header for the machine and word size this program runs on.
bool IsElfForThisMachine(const std::string& path);
