#pragma once
// A buddy panel over an engine that opens no port and loads no settings (`engine`): its creator puts the
// settings, the network manager, the node pool and the host-list indexes in the engine, which hands
// them back unfreed when it goes. Records the creator owns must be out of the host list before then.
// The engine's port is a quiet one whose buddy views are the panel, as the shell's port holds its
// panel. The engine counts the refreshes posted to it and runs none: a refresh would free the host
// list's records, which are the creator's. The panel's window handle comes and goes with the
// engine's: the program has both while it runs, the engine's made first and destroyed first.
#include "mainwnd/buddy_panel_dlg.h"
#include "net/buddy_list.h"
#include "net/engine/msg_engine_class.h"
#include "support/engine_without_windows.h"
#include "support/pump_events.h"

#include <QWindow>

#include <memory>

class RefreshCountingEngine : public EngineWithoutWindows {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_REFRESH_BUDDIES) {
            ++refreshes;
            return 0;
        }
        return EngineWithoutWindows::WindowProc(message, wParam, lParam);
    }
    int refreshes = 0;
};

// The engine is made before the panel over it and goes after it.
struct EngineOfPanel {
    RefreshCountingEngine engine;
};

class PanelOverTestEngine : public EngineOfPanel, public CBuddyPanelDlg {
public:
    explicit PanelOverTestEngine(ShellServices* shell = nullptr) : CBuddyPanelDlg(engine, shell)
    {
        engine.SetPort(&m_port);
    }
    // The objects go back to the creator before the engine's window goes, which would free them.
    ~PanelOverTestEngine() override
    {
        HandBackEngineObjects(engine);
        DestroyWindow();
        engine.SetPort(nullptr);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CREATE && engine.GetSafeHwnd() == nullptr) engine.CreateWindowHandle();
        if (message == WM_DESTROY) engine.DestroyWindow();
        return CBuddyPanelDlg::WindowProc(message, wParam, lParam);
    }
    // The engine's port goes back to the panel's own (a shell that held it is gone).
    void TakeBackPort() { engine.SetPort(&m_port); }

private:
    struct PanelPort : EnginePort {
        explicit PanelPort(CBuddyPanelDlg& shown) : panel(shown) {}
        BuddyViewPort& BuddyViews() override { return panel; }
        CBuddyPanelDlg& panel;
    } m_port{*this};
};

// A panel with its views on the screen at (60, 60), 320 x 420, its host list indexed by name; null
// when its window was not exposed in time.
inline std::unique_ptr<PanelOverTestEngine> ShowPanelWithViews(
    CSettings& settings, std::unique_ptr<PanelOverTestEngine> panel = std::make_unique<PanelOverTestEngine>())
{
    panel->engine.SetSettings(&settings);
    panel->engine.Hosts().EnableIndex(kNameIndex);
    panel->CreateWindowHandle();
    panel->setGeometry(60, 60, 320, 420);
    panel->CreateViews();
    panel->show();
    if (!PumpUntil([&] { return panel->windowHandle() != nullptr && panel->windowHandle()->isExposed(); }))
        return nullptr;
    return panel;
}
