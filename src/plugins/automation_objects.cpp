/*
 * Keeps the register of objects served to bus clients and the sums of what they hold. Export
 * checks the bounds, registers an adaptor at a numbered path and records it in m_entries, with a
 * count per client in m_clients; Find and Release answer only to the owner recorded there. A
 * release, a client's departure and the end of the run all go through Unexport, which keeps paths,
 * counts and charged bytes in step. Client and schedule bytes are running sums, corrected against
 * what really exists when a bound would be passed or a client's sum is stale.
 */
#include "plugins/automation_objects.h"

#include "plugins/automation_bus_names.h"
#include "plugins/bus_objects.h"
#include "plugins/object_footprint.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>

#include <unordered_set>

QDBusMessage AskBus(const QDBusConnection& connection, const QString& method, const QVariantList& arguments)
{
    const QString bus = QStringLiteral("org.freedesktop.DBus");
    QDBusMessage question =
        QDBusMessage::createMethodCall(bus, QStringLiteral("/org/freedesktop/DBus"), bus, method);
    question.setArguments(arguments);
    // Waits at most 5000 ms. A timeout comes back as an error message, so callers look at the
    // message type before they read the arguments.
    return connection.call(question, QDBus::Block, 5000);
}

AutomationObjects::AutomationObjects(const QDBusConnection& connection, AutomationLimits limits)
    : m_connection(connection), m_limits(limits), m_watcher(new QDBusServiceWatcher(this))
{
    m_watcher->setConnection(m_connection);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &AutomationObjects::ReleaseClient);
}

AutomationObjects::~AutomationObjects()
{
    ReleaseAll();
}

QString AutomationObjects::Export(const QString& client, IUnknown* object, BusObjectKind kind,
                                  QString& errorName, QString& errorText)
{
    // The lookup creates a record for a new client. Each failure return below therefore erases a
    // record whose count is still 0, or m_clients would keep clients that own nothing.
    Client& owner = m_clients[client];
    if (owner.objects >= m_limits.objectsPerClient || m_objects >= m_limits.objects) {
        errorName = kBusErrorLimitReached;
        errorText = QStringLiteral("too many objects: release some first");
        if (owner.objects == 0) m_clients.erase(client);
        return {};
    }
    ComPtr<IUnknown> held;
    if (object == nullptr || FAILED(object->QueryInterface(InterfaceOfKind(kind), held.OutVoid()))) {
        errorName = kBusErrorFailed;
        errorText = QStringLiteral("the object is not of the kind asked for");
        if (owner.objects == 0) m_clients.erase(client);
        return {};
    }
    // The number is used up even if registration fails, and none is given twice, so an old path
    // never comes to mean a newer object.
    const QString path =
        QStringLiteral("%1/%2").arg(QLatin1String(kAutomationObjectsPath)).arg(m_nextNumber++);
    BusObject* adaptor = MakeBusObject(kind, *this, client, held);
    if (!m_connection.registerObject(path, adaptor, QDBusConnection::ExportAllSlots)) {
        // Registering does not hand the adaptor to the connection, so a refused one is deleted
        // here. Once it is in m_entries, Unexport ends it through Drop.
        delete adaptor;
        errorName = kBusErrorFailed;
        errorText = QStringLiteral("the object cannot be served");
        if (owner.objects == 0) m_clients.erase(client);
        return {};
    }
    m_entries.emplace(path, Entry{client, adaptor});
    ++m_objects;
    // The object may arrive with content that was never charged, so the next Charge counts this
    // client's objects afresh.
    owner.stale = true;
    // The old count is compared: only a client's first object starts the watch, matching Unexport,
    // which ends it with the last.
    if (owner.objects++ == 0) Watch(client);
    return path;
}

void AutomationObjects::Watch(const QString& client)
{
    m_watcher->addWatchedService(client);
    // A client that left before the watch began is not announced again. The question waits without
    // running events, so no other call comes in while an export is half made.
    const QDBusMessage answer = AskBus(m_connection, QStringLiteral("NameHasOwner"), {client});
    // Queued, so the release runs after Export has finished with its owner reference and its path.
    // An error answer proves nothing about the client, which then stays.
    if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().value(0).toBool())
        QMetaObject::invokeMethod(
            this, [this, client] { ReleaseClient(client); }, Qt::QueuedConnection);
}

ComPtr<IUnknown> AutomationObjects::Find(const QString& client, const QString& path) const
{
    auto found = m_entries.find(path);
    if (found == m_entries.end() || found->second.client != client) return {};
    return ComPtr<IUnknown>::Share(found->second.adaptor->Object());
}

bool AutomationObjects::Release(const QString& client, const QString& path)
{
    auto found = m_entries.find(path);
    if (found == m_entries.end() || found->second.client != client) return false;
    Unexport(found);
    return true;
}

void AutomationObjects::Unexport(std::map<QString, Entry>::iterator entry)
{
    // A copy, because the entry holding the name is erased before the client's record is looked
    // up.
    const QString client = entry->second.client;
    m_connection.unregisterObject(entry->first);
    entry->second.adaptor->Drop();
    m_entries.erase(entry);
    --m_objects;
    auto owner = m_clients.find(client);
    if (owner != m_clients.end() && --owner->second.objects == 0) {
        // The last object takes the client's whole charge with it. While others remain, the charge
        // stays too high until a Recount.
        m_charged -= owner->second.charged;
        m_clients.erase(owner);
        m_watcher->removeWatchedService(client);
    }
}

void AutomationObjects::ReleaseClient(const QString& client)
{
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        // Unexport erases the entry, which invalidates only that iterator of the map, so the next
        // one is taken beforehand.
        auto next = std::next(entry);
        if (entry->second.client == client) Unexport(entry);
        entry = next;
    }
}

void AutomationObjects::ReleaseAll()
{
    while (!m_entries.empty())
        Unexport(m_entries.begin());
    m_kept.clear();
}

int AutomationObjects::ObjectsOf(const QString& client) const
{
    auto found = m_clients.find(client);
    return found == m_clients.end() ? 0 : found->second.objects;
}

void AutomationObjects::Recount(const QString& client)
{
    auto owner = m_clients.find(client);
    if (owner == m_clients.end()) return;
    // One set goes through all the calls, so that an object reachable from several of the client's
    // exports need not count twice.
    std::unordered_set<IUnknown*> counted;
    std::size_t bytes = 0;
    for (const auto& [path, entry] : m_entries) {
        if (entry.client == client) bytes += ObjectFootprint(entry.adaptor->Object(), counted);
    }
    // The old share comes off before the new one goes on: with 100 in all, 30 of it this client's,
    // and 50 found now, the total becomes 120.
    m_charged = m_charged - owner->second.charged + bytes;
    owner->second.charged = bytes;
    owner->second.stale = false;
}

void AutomationObjects::Keep(IUnknown* object)
{
    // Pointers to different interfaces of one object may differ, so kept objects are stored and
    // compared by identity.
    IUnknown* identity = ObjectIdentity(object);
    for (const ComPtr<IUnknown>& kept : m_kept) {
        if (kept.Get() == identity) return;
    }
    m_kept.push_back(ComPtr<IUnknown>::Share(identity));
}

bool AutomationObjects::FitsKept(IUnknown* target, std::size_t bytes) const
{
    for (const ComPtr<IUnknown>& kept : m_kept) {
        // Only kept objects that hold target are measured; a target that none of them holds passes
        // whatever its size.
        if (!ObjectHolds(kept.Get(), target)) continue;
        std::unordered_set<IUnknown*> counted;
        if (ObjectFootprint(kept.Get(), counted) + bytes > m_limits.keptBytes) return false;
    }
    return true;
}

bool AutomationObjects::Charge(const QString& client, IUnknown* target, std::size_t bytes)
{
    auto owner = m_clients.find(client);
    if (owner == m_clients.end() || !FitsKept(target, bytes)) return false;
    auto fits = [&] {
        return owner->second.charged + bytes <= m_limits.bytesPerClient &&
               m_charged + bytes <= m_limits.bytes;
    };
    // With the default 16 MiB per client, a sum of 15 MiB and a request for 2 MiB does not fit. If
    // the recount finds just 10 MiB still held, the new sum is 12 MiB and the request passes.
    if (owner->second.stale || !fits()) {
        Recount(client);
        // Other clients' sums may be too high as well, so all are recounted before the common
        // bound refuses this one.
        if (m_charged + bytes > m_limits.bytes) {
            for (const auto& entry : m_clients)
                Recount(entry.first);
        }
        if (!fits()) return false;
    }
    owner->second.charged += bytes;
    m_charged += bytes;
    return true;
}

bool AutomationObjects::ChargeSchedule(const ScheduleEntry& entry, std::size_t bytes,
                                       const std::function<bool(const ScheduleEntry&)>& stillThere)
{
    // An entry's own share besides its texts, as an item of a set has.
    bytes = DataItemBytes(0, bytes);
    auto fits = [&] {
        // A rewrite replaces the entry's old bytes and adds no entry: with 1000 bytes in all, 100
        // of them this entry's, writing 150 is tested as 1050. The old bytes are part of the sum,
        // so the unsigned subtraction cannot wrap.
        const auto found = m_schedule.find(entry);
        const std::size_t before = found != m_schedule.end() ? found->second : 0;
        const std::size_t entries = m_schedule.size() + (found == m_schedule.end() ? 1 : 0);
        return entries <= m_limits.scheduleEntries && m_scheduleBytes - before + bytes <= m_limits.scheduleBytes;
    };
    if (!fits()) {
        // The user, or a client, may have deleted entries since: only what is there still counts.
        for (auto held = m_schedule.begin(); held != m_schedule.end();) {
            if (stillThere(held->first)) {
                ++held;
                continue;
            }
            m_scheduleBytes -= held->second;
            held = m_schedule.erase(held);
        }
        // The lookup is repeated inside fits, since the sweep may have dropped this very entry,
        // which then counts as new.
        if (!fits()) return false;
    }
    // A new entry starts at 0, so the same sum serves for adding and replacing.
    auto& charged = m_schedule[entry];
    m_scheduleBytes = m_scheduleBytes - charged + bytes;
    charged = bytes;
    return true;
}
