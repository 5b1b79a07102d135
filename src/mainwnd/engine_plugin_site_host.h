#pragma once
// What the plug-ins' sites need of the running program, answered from the buddy panel's engine: this
// host's address, the versions of the known buddies, the root object and the data channel's sends to
// the messenger port.
#include "plugins/module_site_host.h"
#include "plugins/plugin_data_sender.h"
#include "plugin_api/tk_object_model.h"

class MsgEngine;

class EnginePluginSiteHost : public ModuleSiteHost {
public:
    // root: null when the program has none; it outlives the host.
    EnginePluginSiteHost(const MsgEngine& engine, ITKRoot* root) : m_engine(engine), m_root(root) {}
    std::string OwnAddress() const override;
    std::map<std::string, std::string> BuddyVersions() const override;
    IDispatch* Root() const override { return m_root; }
    PluginSendJobs* SendJobs() const override;

private:
    const MsgEngine& m_engine;
    ITKRoot* m_root;
    mutable PluginDataSender m_sender;
};
