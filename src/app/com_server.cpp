// The automation service's start-up and end.
#include "app/messenger_app.h"
#include "platform/bus_service_file.h"
#include "plugins/automation_bus_names.h"
#include "plugins/automation_service.h"
#include "plugins/server_switches.h"
#include "plugins/tk_data_classes.h"

#include <cstdio>

BOOL CMessengerApp::InitComServer(const std::string& programPath, const std::vector<std::string>& arguments)
{
    // FALSE means that a switch was handled and the service is not started, even when the file was
    // written or removed successfully; a failure shows only on stderr.
    switch (FindServerSwitch(JoinArguments(arguments))) {
        case ServerSwitch::kRegister:
            if (!InstallBusServiceFile(kAutomationService, programPath))
                std::fprintf(stderr, "the automation service's activation file was not written\n");
            return FALSE;
        case ServerSwitch::kUnregister:
            if (!RemoveBusServiceFile(kAutomationService))
                std::fprintf(stderr, "the automation service's activation file was not removed\n");
            return FALSE;
        case ServerSwitch::kNone:
            break;
    }
    // The data classes are registered before the service goes on the bus, so they are in place
    // when calls can arrive.
    RegisterDataClasses();
    m_automationBus = ServeOnSessionBus();
    return TRUE;
}

void CMessengerApp::ExitComServer()
{
    m_automationBus.reset();
}
