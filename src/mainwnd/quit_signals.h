#pragma once
// The quit command and the termination signals (SIGTERM, SIGINT, SIGHUP) end the program the same
// way: the event loop returns and the engine says goodbye to the network on the way out.

// Ends the run of the event loop. No window can refuse it: the main window only hides when closed,
// which would otherwise cancel the quit while another window is open.
void QuitRun();

void QuitOnTerminationSignals();
