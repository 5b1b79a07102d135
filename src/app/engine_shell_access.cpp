/*
 * Answers whether the engine runs and the panel has a window; a null pointer counts as no.
 */
#include "app/engine_shell_access.h"

#include "mainwnd/buddy_panel_dlg.h"
#include "net/msg_engine.h"

bool EngineShellAccess::RunOn() const
{
    return m_engine != nullptr && m_engine->Running();
}

CBuddyPanelDlg* EngineShellAccess::LivePanel() const
{
    return m_panel != nullptr && m_panel->GetSafeHwnd() != nullptr ? m_panel : nullptr;
}
