// Completing the buddies' identities before a view is refilled, so that their memo names and memo
// groups apply; and the refill of the list alone, whichever view is shown.
#include "common/settings.h"
#include "common/string_helpers.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "net/buddy_identity.h"
#include "net/buddy_list.h"
#include "net/local_address.h"
#include "net/msg_engine.h"
#include "platform/net_interfaces.h"

#include <algorithm>

void CBuddyPanelDlg::CompleteIdentities(BOOL reapplyMemo)
{
    std::vector<BuddyRecord*> unknown;
    for (int i = 0; i < m_engine.Hosts().GetCount(); ++i) {
        BuddyRecord* buddy = m_engine.Hosts().GetAt(i);
        if (buddy == nullptr) continue;
        if (buddy->identity[0] == '\0')
            unknown.push_back(buddy);
        else if (reapplyMemo && m_engine.Settings() != nullptr)
            ApplyMemoEntries(*buddy, *m_engine.Settings());
    }
    if (unknown.empty()) return;
    // The ARP table is read once for the whole fill, not once per buddy.
    const std::vector<ArpEntry> arpCache = ReadArpCache();
    for (BuddyRecord* buddy : unknown) {
        if (m_engine.Settings() != nullptr) {
            ResolveMissingIdentity(*buddy, *m_engine.Settings(), arpCache);
        } else {
            const std::string identity = ResolvePeerIdentity(*buddy, nullptr, arpCache);
            CopyStringN(buddy->identity, identity.c_str(), sizeof buddy->identity);
        }
    }
}

void CBuddyPanelDlg::RefillBuddyList()
{
    FillViewFromHostList(false, true, FALSE);
}

void CBuddyPanelDlg::RefillList()
{
    // A new order for the rows: the buddies are placed as they are, identities and all.
    FillViewFromHostList(false, false, FALSE);
}
