/*
 * Holds one process-wide set of links, which each registration replaces whole and readers get by
 * reference.
 */
#include "mainwnd/buddy_panel_links.h"

namespace {
BuddyPanelLinks& Links()
{
    static BuddyPanelLinks links;
    return links;
}
}  // namespace

void RegisterBuddyPanelLinks(BuddyPanelLinks links)
{
    Links() = std::move(links);
}

const BuddyPanelLinks& GetBuddyPanelLinks()
{
    return Links();
}
