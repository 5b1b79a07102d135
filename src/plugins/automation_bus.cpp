#include "plugins/automation_bus.h"

#include "plugins/automation_bus_names.h"
#include "plugins/automation_service.h"
#include "plugins/bus_root.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

#include <cstdio>

AutomationBus::AutomationBus(const QDBusConnection& connection, AutomationLimits limits)
    : m_connection(connection),
      m_objects(std::make_unique<AutomationObjects>(connection, limits)),
      m_root(std::make_unique<BusRoot>(*m_objects))
{
    RegisterBusRootTypes();
}

AutomationBus::~AutomationBus()
{
    Stop();
}

bool AutomationBus::Start(QString& reason)
{
    if (!m_connection.isConnected()) {
        reason = m_connection.lastError().message();
        if (reason.isEmpty()) reason = QStringLiteral("no session bus");
        return false;
    }
    if (!m_connection.registerObject(QLatin1String(kAutomationRootPath), m_root.get(),
                                     QDBusConnection::ExportAllSlots)) {
        reason = QStringLiteral("the root path is taken");
        return false;
    }
    QDBusConnectionInterface* bus = m_connection.interface();
    const auto claimed =
        bus->registerService(QLatin1String(kAutomationService), QDBusConnectionInterface::DontQueueService,
                             QDBusConnectionInterface::DontAllowReplacement);
    if (!claimed.isValid() || claimed.value() != QDBusConnectionInterface::ServiceRegistered) {
        m_connection.unregisterObject(QLatin1String(kAutomationRootPath));
        reason = claimed.isValid()
                     ? QStringLiteral("another program holds %1").arg(QLatin1String(kAutomationService))
                     : claimed.error().message();
        return false;
    }
    m_started = true;
    return true;
}

void AutomationBus::Stop()
{
    if (!m_started) return;
    m_started = false;
    m_objects->ReleaseAll();
    m_connection.unregisterObject(QLatin1String(kAutomationRootPath));
    m_connection.interface()->unregisterService(QLatin1String(kAutomationService));
}

std::shared_ptr<AutomationBus> ServeOnSessionBus()
{
    auto bus = std::make_shared<AutomationBus>(QDBusConnection::sessionBus());
    QString reason;
    if (bus->Start(reason)) return bus;
    std::fprintf(stderr, "automation service not offered: %s\n", reason.toUtf8().constData());
    return nullptr;
}
