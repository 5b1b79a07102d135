#pragma once
// The test hosts' look-up of the peer they work with, once the engine lists it.
#include "mainwnd/buddy_panel_dlg.h"
#include "net/packet.h"

#include <arpa/inet.h>

inline BuddyRecord* ListedPeer(CBuddyPanelDlg& panel, in_addr address)
{
    MsgPacket key;
    key.address = address.s_addr;
    key.port = htons(2425);
    return panel.Engine().Hosts().GetCount() > 0 ? panel.Engine().Hosts().FindByAddress(&key) : nullptr;
}
