#pragma once
// The quit command and the termination signals (SIGTERM, SIGINT, SIGHUP) end the program the same
// way: the event loop returns and the engine says goodbye to the network on the way out.

// Ends the run of the event loop. No window can refuse it: the main window only hides when closed,
// which would otherwise cancel the quit while another window is open.
void QuitRun();
// Quits as QuitRun does, and has the program started again once this run has ended.
void RestartRun();
// Whether RestartRun asked for a new start (the program's entry starts it after the run).
bool RestartRequested();

void QuitOnTerminationSignals();
