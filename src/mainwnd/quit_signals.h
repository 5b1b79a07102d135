#pragma once
// SIGTERM, SIGINT and SIGHUP end the program like its quit command: the event loop returns and the
// engine says goodbye to the network on the way out.
void QuitOnTerminationSignals();
