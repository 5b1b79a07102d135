#pragma once
// What the shell's parts ask of the engine's shell (app/engine_shell.h): the engine it connected,
// whether the run is on, and the buddy panel the engine is shown in. The parts are made before the
// engine's shell, which is made over them; they are given this, which the shell makes first and the
// engine's shell keeps current.
class CBuddyPanelDlg;
class MsgEngine;

class EngineShellAccess {
public:
    // The connected engine; null without one.
    MsgEngine* Engine() const { return m_engine; }
    // The run is on while the connected engine's window exists: it is made as the run starts, and it
    // goes first as the run ends (the buddy panel's window with it).
    bool RunOn() const;
    // The connected engine while the run is on; else null.
    MsgEngine* RunningEngine() const { return RunOn() ? m_engine : nullptr; }
    // The buddy panel the engine is shown in (its views' side of the port, the unread queue, the
    // notices), while it exists; and that panel while its window exists.
    CBuddyPanelDlg* Panel() const { return m_panel; }
    CBuddyPanelDlg* LivePanel() const;

private:
    friend class EngineShell;
    MsgEngine* m_engine = nullptr;
    CBuddyPanelDlg* m_panel = nullptr;
};
