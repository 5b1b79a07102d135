/*
 * Answers the plug-ins' questions from the engine's state at the time of each call. Without a
 * network the own address is empty and there is no sender, while the buddy versions are still
 * listed.
 */
#include "mainwnd/engine_plugin_site_host.h"

#include "common/ip_address_text.h"
#include "net/msg_engine.h"

#include <arpa/inet.h>

std::string EnginePluginSiteHost::OwnAddress() const
{
    if (!m_engine.NetworkUp()) return {};
    return FormatIpAddress(ntohl(m_engine.Local().address));
}

std::map<std::string, std::string> EnginePluginSiteHost::BuddyVersions() const
{
    std::map<std::string, std::string> versions;
    for (int i = 0; i < m_engine.Hosts().GetCount(); ++i) {
        const BuddyRecord* buddy = m_engine.Hosts().GetAt(i);
        if (buddy == nullptr) continue;
        // Keyed by address alone, so of two hosts sharing one the later wins. strnlen stops at the
        // field's end if no terminator is there.
        versions[FormatIpAddress(ntohl(buddy->address))] =
            std::string(buddy->version, strnlen(buddy->version, sizeof buddy->version));
    }
    return versions;
}

PluginSendJobs* EnginePluginSiteHost::SendJobs() const
{
    if (!m_engine.NetworkUp()) return nullptr;
    // Read at each send: a change of the settings may have moved the messenger port.
    m_sender.SetMessengerPort(m_engine.Local().port);
    // Still owned by this host; callers must not delete it.
    return &m_sender;
}
