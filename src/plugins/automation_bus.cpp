/*
 * Puts the object model on a bus connection and takes it off again. Start exports the root before
 * it claims the service name, so whoever sees the name can already call the root. Stop goes from
 * the clients' objects to the root to the name, and m_started makes it do nothing after a failed
 * Start or on a second call.
 */
#include "plugins/automation_bus.h"

#include "plugins/automation_bus_names.h"
#include "plugins/automation_service.h"
#include "plugins/bus_root.h"

#include <QDBusError>
#include <QDBusMessage>

#include <cstdio>

// BusRoot gets a reference to the object register, so m_objects has to stay declared before
// m_root: built first, destroyed last.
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
    // The name alone, not queued behind another program's.
    constexpr uint kDoNotQueue = 4;
    constexpr uint kPrimaryOwner = 1;
    // Both numbers are uint because RequestName takes unsigned flags; an int would travel as
    // another D-Bus type.
    const QDBusMessage claimed =
        AskBus(m_connection, QStringLiteral("RequestName"), {QLatin1String(kAutomationService), kDoNotQueue});
    if (claimed.type() != QDBusMessage::ReplyMessage ||
        claimed.arguments().value(0).toUInt() != kPrimaryOwner) {
        // Otherwise the root would stay callable under the connection's unique name after Start
        // reported failure.
        m_connection.unregisterObject(QLatin1String(kAutomationRootPath));
        reason = claimed.type() == QDBusMessage::ReplyMessage
                     ? QStringLiteral("another program holds %1").arg(QLatin1String(kAutomationService))
                     : claimed.errorMessage();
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
    AskBus(m_connection, QStringLiteral("ReleaseName"), {QLatin1String(kAutomationService)});
}

std::shared_ptr<AutomationBus> ServeOnSessionBus()
{
    auto bus = std::make_shared<AutomationBus>(QDBusConnection::sessionBus());
    QString reason;
    if (bus->Start(reason)) return bus;
    std::fprintf(stderr, "automation service not offered: %s\n", reason.toUtf8().constData());
    return nullptr;
}
