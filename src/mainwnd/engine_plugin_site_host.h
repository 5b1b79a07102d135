#pragma once
// What the plug-ins' sites need of the running program, answered from the buddy panel's engine: this
// host's address and the versions of the known buddies. Sends wait for the data channel's jobs.
#include "plugins/module_site_host.h"

class CMsgEngine;

class EnginePluginSiteHost : public ModuleSiteHost {
public:
    explicit EnginePluginSiteHost(const CMsgEngine& engine) : m_engine(engine) {}
    std::string OwnAddress() const override;
    std::map<std::string, std::string> BuddyVersions() const override;

private:
    const CMsgEngine& m_engine;
};
