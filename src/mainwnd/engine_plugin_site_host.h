#pragma once
// What the plug-ins' sites need of the running program, answered from the buddy panel's engine: this
// host's address, the versions of the known buddies and the data channel's sends to the messenger port.
#include "plugins/module_site_host.h"
#include "plugins/plugin_data_sender.h"

class CMsgEngine;

class EnginePluginSiteHost : public ModuleSiteHost {
public:
    explicit EnginePluginSiteHost(const CMsgEngine& engine) : m_engine(engine) {}
    std::string OwnAddress() const override;
    std::map<std::string, std::string> BuddyVersions() const override;
    PluginSendJobs* SendJobs() const override;

private:
    const CMsgEngine& m_engine;
    mutable PluginDataSender m_sender;
};
