#pragma once
// A buddy panel that opens no port and loads no settings: its creator puts the settings, the network
// manager, the node pool and the host-list indexes in place, and the panel hands the objects back
// unfreed when it goes. Records the creator owns must be out of the host list before then. It counts
// the refreshes it posts to itself (once it has a window handle) and runs none: a refresh would free
// the host list's records, which are the creator's.
#include "mainwnd/buddy_panel_dlg.h"
#include "net/buddy_list.h"
#include "support/engine_without_windows.h"
#include "support/pump_events.h"

#include <QWindow>

#include <memory>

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

// A panel with its views on the screen at (60, 60), 320 x 420, its host list indexed by name; null
// when its window was not exposed in time.
inline std::unique_ptr<PanelWithoutEngine> ShowPanelWithViews(CSettings& settings)
{
    auto panel = std::make_unique<PanelWithoutEngine>();
    panel->m_pSettings = &settings;
    panel->m_buddyList.EnableIndex(kNameIndex);
    panel->CreateWindowHandle();
    panel->setGeometry(60, 60, 320, 420);
    panel->CreateViews();
    panel->show();
    if (!PumpUntil([&] { return panel->windowHandle() != nullptr && panel->windowHandle()->isExposed(); }))
        return nullptr;
    return panel;
}
