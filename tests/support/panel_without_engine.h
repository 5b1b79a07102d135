#pragma once
// A buddy panel that opens no port and loads no settings: its creator puts the settings, the network
// manager, the node pool and the host-list indexes in place, and the panel hands the objects back
// unfreed when it goes. Records the creator owns must be out of the host list before then.
#include "mainwnd/buddy_panel_dlg.h"
#include "support/engine_without_windows.h"

class PanelWithoutEngine : public CBuddyPanelDlg {
public:
    PanelWithoutEngine() : CBuddyPanelDlg(WithoutEngine{}) {}
    ~PanelWithoutEngine() override { HandBackEngineObjects(*this); }
};
