#pragma once
// The installed plug-ins: every class that the libraries ("*.so") of the data folder's "Plugins"
// folder and of the installation's plug-ins folder list, created at start, running or paused as the
// setting PluginsPauseClsid says, and released at shut-down. The user's folder comes first: a library
// name found there is not loaded again from the installation's folder, and a class that an earlier
// library listed is left to that library. Libraries that cannot serve are skipped and named in SkippedLibraries():
// one that is not a library for this machine, does not load, lacks an export, was built for another
// version of the plug-in interfaces, or crashed the program the last time it was loaded (until the
// file changes).
//
// The lists change only in LoadPlugins and Clear, on the user-interface thread; FindSite and
// HasPlugin may be asked from any thread in between.
#include "platform/win_types.h"
#include "plugins/plugin_load_guard.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class CPluginInfo;
class CSettings;
class CTKModuleSite;
class ModuleSiteHost;

struct SkippedPluginLibrary {
    std::string path;    // GBK
    std::string reason;  // GBK, for the log and the user
};

class CPluginList {
public:
    CPluginList() = default;
    virtual ~CPluginList();
    CPluginList(const CPluginList&) = delete;
    CPluginList& operator=(const CPluginList&) = delete;

    // Read by LoadPlugins: the data folder and the paused text.
    void SetSettings(const CSettings* settings) { m_settings = settings; }
    // Given to every plug-in's site; null: a host without network.
    void SetSiteHost(ModuleSiteHost* host) { m_siteHost = host; }
    // The plug-ins that come with the installation (GBK); empty: none. Never created by the list.
    void SetInstalledFolder(std::string folder) { m_installedFolder = std::move(folder); }

    void LoadPlugins();
    // Uninit and release of every running plug-in, then of every paused one.
    void Clear();
    // The site of the running plug-in with exactly that class text; null when none.
    CTKModuleSite* FindSite(const char* clsidText) const;
    BOOL HasPlugin(const char* clsidText) const;

    const std::vector<CPluginInfo*>& Running() const { return m_running; }
    const std::vector<CPluginInfo*>& Paused() const { return m_paused; }
    const std::vector<SkippedPluginLibrary>& SkippedLibraries() const { return m_skipped; }
    // "<data folder>/tovik/Plugins"
    static std::string PluginFolder(const CSettings& settings);
    // The installation's plug-ins folder beside the running program ("<prefix>/lib/tovik/Plugins" for
    // "<prefix>/bin/tovik"); empty when the program's path is unknown.
    static std::string InstalledPluginFolder();

private:
    struct Entry {
        std::string clsidText;
        std::string path;
    };
    // The libraries of the folder, by name, except the names already taken.
    void ReadFolder(const std::string& folder, const std::string& pausedUpper, std::set<std::string>& names,
                    std::vector<Entry>& run, std::vector<Entry>& paused);
    void ReadLibrary(const std::string& path, const std::string& pausedUpper, std::vector<Entry>& run,
                     std::vector<Entry>& paused);
    void CreatePlugins(const std::vector<Entry>& entries, BOOL identityOnly, std::vector<CPluginInfo*>& into);
    void Skip(const std::string& path, const std::string& reason);

    const CSettings* m_settings = nullptr;
    ModuleSiteHost* m_siteHost = nullptr;
    std::string m_installedFolder;
    std::vector<CPluginInfo*> m_running;
    std::vector<CPluginInfo*> m_paused;
    std::vector<SkippedPluginLibrary> m_skipped;
    std::unique_ptr<PluginLoadGuard> m_guard;
};
