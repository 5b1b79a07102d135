#pragma once
// The program's object model served on a D-Bus connection (the desktop session bus in the program):
// the root at kAutomationRootPath under the service name kAutomationService, and the objects made
// for clients (automation_objects.h).
#include "plugins/automation_objects.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

class BusRoot;

class AutomationBus {
public:
    explicit AutomationBus(const QDBusConnection& connection, AutomationLimits limits = {});
    ~AutomationBus();
    AutomationBus(const AutomationBus&) = delete;
    AutomationBus& operator=(const AutomationBus&) = delete;

    // Serves the root and claims the service name; false, with the reason and nothing served, when
    // the connection is not up or another program holds the name.
    bool Start(QString& reason);
    // Releases every object, withdraws the root and gives the name back.
    void Stop();
    // The objects served to the client (its unique bus name) now.
    int ObjectsOf(const QString& client) const { return m_objects->ObjectsOf(client); }

private:
    QDBusConnection m_connection;
    std::unique_ptr<AutomationObjects> m_objects;
    std::unique_ptr<BusRoot> m_root;
    bool m_started = false;
};
