/*
 * Takes one plug-in object through its life: creation by class id, an optional site with Init, the
 * reading of its texts, then Uninit and release. A null plugin pointer marks the idle state, from
 * which Create can start again after Release.
 */
#include "plugins/plugin_info.h"

#include "platform/com_class_table.h"
#include "platform/com_guid.h"
#include "platform/com_text.h"
#include "plugins/tk_module_site.h"

CPluginInfo::CPluginInfo(const CLSID& id, std::string path, ModuleSiteHost* siteHost)
    : clsidText(GuidToText(id)), clsid(id), dllPath(std::move(path)), m_siteHost(siteHost)
{
}

CPluginInfo::~CPluginInfo()
{
    Release();
}

void CPluginInfo::ReadIdentity()
{
    ScopedBstr text;
    plugin->GetName(text.Out());
    name = text.Gbk();
    if (site != nullptr) site->SetName(name);
    plugin->GetProgID(text.Out());
    progId = text.Gbk();
    plugin->GetDescription(text.Out());
    description = text.Gbk();
    plugin->GetAuthor(text.Out());
    author = text.Gbk();
}

BOOL CPluginInfo::Create(BOOL identityOnly)
{
    if (plugin != nullptr) return FALSE;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITKPlugin,
                                reinterpret_cast<void**>(&plugin))) ||
        plugin == nullptr) {
        plugin = nullptr;
        return FALSE;
    }
    if (!identityOnly) {
        site = new CTKModuleSite(clsidText, m_siteHost);
        // Both pointers name one object, but the reference is given back through this one; site is
        // merely cleared.
        siteInterface = site;  // takes over the site's first reference
        plugin->Init(siteInterface);
    }
    ReadIdentity();
    return TRUE;
}

void CPluginInfo::Release()
{
    if (plugin != nullptr) {
        // The site is released further down, so it still exists while the plug-in shuts down.
        plugin->Uninit();
        plugin->Release();
        plugin = nullptr;
    }
    if (siteInterface != nullptr) {
        siteInterface->Release();
        siteInterface = nullptr;
    }
    site = nullptr;
}
