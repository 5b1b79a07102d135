#include "plugins/plugin_list.h"

#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "platform/com_class_table.h"
#include "platform/com_guid.h"
#include "platform/file_system.h"
#include "platform/plugin_module.h"
#include "platform/program_path.h"
#include "platform/text_encoding.h"
#include "plugins/plugin_info.h"
#include "plugins/plugin_load_guard.h"
#include "plugins/tk_module_site.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kLibrarySuffix[] = ".so";
// A class list longer than this is not a list of classes.
constexpr size_t kMaxClassListLength = 64 * 1024;

std::vector<std::string> SplitClassList(const char* list)
{
    std::vector<std::string> entries;
    const std::string_view text(list, strnlen(list, kMaxClassListLength));
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = TrimWhiteSpace(text.substr(start, end - start));
        if (!piece.empty()) entries.emplace_back(piece);
        start = end + 1;
    }
    return entries;
}

constexpr char kThrewText[] = "插件加载时出错";

// A plug-in that failed as it was made may fail again as it is let go; the program goes on.
void ReleaseQuietly(CPluginInfo* info)
{
    try {
        info->Release();
    } catch (...) {
    }
    delete info;
}

bool IsLibraryName(const std::string& name)
{
    const size_t suffix = std::strlen(kLibrarySuffix);
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, kLibrarySuffix) == 0;
}

}  // namespace

CPluginList::~CPluginList()
{
    Clear();
}

std::string CPluginList::PluginFolder(const CSettings& settings)
{
    return std::string(settings.SYSWORKDIR_STR) + "/tovik/Plugins";
}

std::string CPluginList::InstalledPluginFolder()
{
    const std::string program = CurrentProgramPath();
    if (program.empty()) return {};
    // The install rules put the plug-ins at this path relative to the program's folder.
    return GetPathFolder(program) + "/" + TOVIK_INSTALLED_PLUGINS_FROM_PROGRAM;
}

void CPluginList::Skip(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "%s\n", GbkToUtf8("插件 " + path + " 未加载: " + reason).c_str());
    m_skipped.push_back({path, reason});
}

void CPluginList::LoadPlugins()
{
    Clear();
    m_skipped.clear();
    // Without a data folder there is no plug-in folder (never one at the root).
    if (m_settings == nullptr || m_settings->SYSWORKDIR_STR[0] == '\0') return;
    const std::string folder = PluginFolder(*m_settings);
    CreateFolder(folder);
    m_guard =
        std::make_unique<PluginLoadGuard>(std::string(m_settings->SYSWORKDIR_STR) + "/tovik/PluginsLoading");
    const char* pausedText = m_settings->PluginsPauseClsid;
    const std::string pausedUpper =
        MakeUpperAscii({pausedText, strnlen(pausedText, sizeof m_settings->PluginsPauseClsid)});

    std::vector<Entry> run;
    std::vector<Entry> paused;
    std::set<std::string> names;
    ReadFolder(folder, pausedUpper, names, run, paused);
    if (!m_installedFolder.empty()) ReadFolder(m_installedFolder, pausedUpper, names, run, paused);
    CreatePlugins(run, FALSE, m_running);
    CreatePlugins(paused, TRUE, m_paused);
}

void CPluginList::ReadFolder(const std::string& folder, const std::string& pausedUpper,
                             std::set<std::string>& names, std::vector<Entry>& run, std::vector<Entry>& paused)
{
    std::vector<FileFindData> files;
    ListFolder(folder, files);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const FileFindData& file : files) {
        if ((file.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !IsLibraryName(file.name)) continue;
        // The user's copy of a library stands for the installed one of the same name.
        if (!names.insert(file.name).second) continue;
        ReadLibrary(folder + "/" + file.name, pausedUpper, run, paused);
    }
}

void CPluginList::ReadLibrary(const std::string& path, const std::string& pausedUpper,
                              std::vector<Entry>& run, std::vector<Entry>& paused)
{
    if (m_guard->IsBlocked(path)) {
        Skip(path, "上次加载它时程序异常结束, 更新该文件后才会再次加载");
        return;
    }
    m_guard->Begin(path);
    std::vector<std::string> classes;
    {
        PluginModule module;
        if (!module.Open(path)) {
            m_guard->End(path);
            Skip(path, module.Error());
            return;
        }
        try {
            module.registerServer();
            const char* list = module.getPluginClsids();
            if (list != nullptr) classes = SplitClassList(list);
        } catch (...) {
            m_guard->End(path);
            Skip(path, kThrewText);
            return;
        }
    }
    m_guard->End(path);
    if (classes.empty()) {
        // There is no type library to fall back on here: the library offers no plug-in.
        std::fprintf(stderr, "%s\n", GbkToUtf8("插件 " + path + " 未列出插件类").c_str());
        return;
    }
    // Two libraries listing one class would make two plug-ins that the program tells apart by class
    // alone: the first library keeps it.
    const auto listed = [&](const std::string& entry) {
        const auto same = [&](const Entry& earlier) {
            return MakeUpperAscii(earlier.clsidText) == MakeUpperAscii(entry);
        };
        return std::any_of(run.begin(), run.end(), same) || std::any_of(paused.begin(), paused.end(), same);
    };
    std::erase_if(classes, listed);
    // At most one class of a library is set aside as paused: the last one the paused text names.
    for (size_t i = classes.size(); i-- > 0;) {
        if (pausedUpper.find(MakeUpperAscii(classes[i])) != std::string::npos) {
            paused.push_back({classes[i], path});
            classes.erase(classes.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    for (const std::string& entry : classes)
        run.push_back({entry, path});
}

void CPluginList::CreatePlugins(const std::vector<Entry>& entries, BOOL identityOnly,
                                std::vector<CPluginInfo*>& into)
{
    for (const Entry& entry : entries) {
        CLSID clsid;
        if (!ParseGuidText(entry.clsidText, &clsid)) continue;
        RegisterModuleClass(clsid, entry.path);
        auto* info = new CPluginInfo(clsid, entry.path, m_siteHost);
        m_guard->Begin(entry.path);
        BOOL created = FALSE;
        try {
            created = info->Create(identityOnly);
        } catch (...) {
            Skip(entry.path, kThrewText);
        }
        if (created) {
            into.push_back(info);
        } else {
            ReleaseQuietly(info);
        }
        m_guard->End(entry.path);
    }
}

void CPluginList::Clear()
{
    for (auto* list : {&m_running, &m_paused}) {
        for (CPluginInfo* info : *list)
            ReleaseQuietly(info);
        list->clear();
    }
    ForgetModuleClasses();
}

CTKModuleSite* CPluginList::FindSite(const char* clsidText) const
{
    if (clsidText == nullptr) return nullptr;
    for (CPluginInfo* info : m_running) {
        if (info->clsidText == clsidText) return info->site;
    }
    return nullptr;
}

BOOL CPluginList::HasPlugin(const char* clsidText) const
{
    return FindSite(clsidText) != nullptr ? TRUE : FALSE;
}
