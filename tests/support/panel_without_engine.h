#pragma once
// A buddy panel that opens no port and loads no settings: its creator puts the settings, the network
// manager, the node pool and the host-list indexes in place, and the panel hands the objects back
// unfreed when it goes. Records the creator owns must be out of the host list before then. It counts
// the refreshes it posts to itself (once it has a window handle) and runs none: a refresh would free
// the host list's records, which are the creator's.
#include "mainwnd/buddy_panel_dlg.h"
#include "support/engine_without_windows.h"

class PanelWithoutEngine : public CBuddyPanelDlg {
public:
    PanelWithoutEngine() : CBuddyPanelDlg(WithoutEngine{}) {}
    ~PanelWithoutEngine() override { HandBackEngineObjects(*this); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_REFRESH_BUDDIES) {
            ++refreshes;
            return 0;
        }
        return CBuddyPanelDlg::WindowProc(message, wParam, lParam);
    }
    int refreshes = 0;
};
