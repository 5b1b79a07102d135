#pragma once
// One installed plug-in class: its id, the library that listed it, the texts it gives about itself
// and, while it runs, its object and its module site.
#include "platform/win_types.h"
#include "plugin_api/tk_plugin.h"

#include <string>

class CTKModuleSite;
class ModuleSiteHost;

class CPluginInfo {
public:
    // siteHost is what the plug-in's site is given (null: a host without network).
    CPluginInfo(const CLSID& clsid, std::string dllPath, ModuleSiteHost* siteHost = nullptr);
    virtual ~CPluginInfo();
    CPluginInfo(const CPluginInfo&) = delete;
    CPluginInfo& operator=(const CPluginInfo&) = delete;

    // Creates the plug-in object. identityOnly (a paused plug-in): reads its four texts and nothing
    // more. Otherwise it also gets a site and Init first. FALSE when it exists already or cannot be
    // created.
    BOOL Create(BOOL identityOnly);
    // Uninit and release of the plug-in, then release of the site; safe to call twice.
    void Release();

    std::string clsidText;  // "{8-4-4-4-12}", upper case
    CLSID clsid;
    std::string name;
    std::string progId;
    std::string description;
    std::string author;
    std::string dllPath;
    CTKModuleSite* site = nullptr;           // not held through this pointer; null when paused
    ITKPlugin* plugin = nullptr;             // one reference
    ITKModuleSite* siteInterface = nullptr;  // the site's first reference

private:
    void ReadIdentity();

    ModuleSiteHost* m_siteHost;
};
