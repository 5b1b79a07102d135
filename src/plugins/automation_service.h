#pragma once
// The object model offered to other processes on the desktop session bus (automation_bus.h), as the
// program's start-up holds it: for the run, dropped at its end. Free of the bus's headers, so the
// program's shell builds without them.
#include <memory>

class AutomationBus;

// The service, or null and one line in the log saying why not (the program goes on without it).
std::shared_ptr<AutomationBus> ServeOnSessionBus();
