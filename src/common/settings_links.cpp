/*
 * Holds one process-wide set of links that each registration replaces whole.
 */
#include "common/settings_links.h"

#include <utility>

namespace {

SettingsLinks g_links;

}  // namespace

void SetSettingsLinks(SettingsLinks links)
{
    g_links = std::move(links);
}

const SettingsLinks& GetSettingsLinks()
{
    return g_links;
}
