#pragma once
// The objects the program has made for clients of the session bus. Each is exported at a path of its
// own and belongs to the client that asked for it: only that client may call it or hand it to another
// call. It goes when the client releases it, when the client leaves the bus, or at the end of the run.
// A client holds a bounded number of objects and bytes, and so do all clients together, so no client
// can make the program hold memory without end.
#include "platform/com_ptr.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <array>
#include <compare>
#include <cstddef>
#include <functional>
#include <map>
#include <vector>

class QDBusMessage;
class QDBusServiceWatcher;
class BusObject;

// A question to the bus itself (org.freedesktop.DBus), waited for without running events, so that no
// call comes in while the asker is half done.
QDBusMessage AskBus(const QDBusConnection& connection, const QString& method, const QVariantList& arguments);

enum class BusObjectKind { kData, kDataCollection, kBuddy, kBuddyCollection, kTools, kCalendar };

// A day note or a reminder that clients wrote in the schedule: its date and, for a reminder, its time.
struct ScheduleEntry {
    bool reminder = false;
    std::array<short, 6> at{};
    auto operator<=>(const ScheduleEntry&) const = default;
};

struct AutomationLimits {
    int objectsPerClient = 64;
    int objects = 1024;
    std::size_t bytesPerClient = std::size_t{16} << 20;
    std::size_t bytes = std::size_t{64} << 20;
    // What clients may make the objects the program keeps beyond them hold (the configuration set,
    // and what it holds): counted afresh from those objects, so no client outgrows it by coming back.
    std::size_t keptBytes = std::size_t{4} << 20;
    // The longest XML text a call hands back (characters): far below what the bus carries in one
    // message, so that a text too long is refused rather than losing the program its connection.
    std::size_t xmlLength = std::size_t{24} << 20;
    // What all clients together may write in the user's schedule, which outlives them: entries, and
    // the bytes of their texts.
    std::size_t scheduleEntries = 512;
    std::size_t scheduleBytes = std::size_t{1} << 20;
};

class AutomationObjects : public QObject {
    Q_OBJECT
public:
    AutomationObjects(const QDBusConnection& connection, AutomationLimits limits);
    ~AutomationObjects() override;

    // The path at which object (answering the kind's interface) is now served to client; empty, with
    // the error's name and text, when a bound is reached or the path cannot be registered.
    QString Export(const QString& client, IUnknown* object, BusObjectKind kind, QString& errorName,
                   QString& errorText);
    // The object at path when client owns it, else null.
    ComPtr<IUnknown> Find(const QString& client, const QString& path) const;
    // Ends the export at path; false when client does not own one there.
    bool Release(const QString& client, const QString& path);
    // Whether client may make target hold bytes more: within the client's bound and all clients'
    // (what the objects hold is counted afresh when the running sum would pass a bound, so values
    // replaced or released are given back), and within the kept bound when a kept object holds target.
    bool Charge(const QString& client, IUnknown* target, std::size_t bytes);
    // Whether a client may make the schedule entry hold bytes (replacing what it held): within the
    // bounds of what clients wrote, after forgetting the entries stillThere no longer finds.
    bool ChargeSchedule(const ScheduleEntry& entry, std::size_t bytes,
                        const std::function<bool(const ScheduleEntry&)>& stillThere);
    // object outlives the clients that reach it: it is the program's (the configuration set).
    void Keep(IUnknown* object);
    int ObjectsOf(const QString& client) const;
    const AutomationLimits& Limits() const { return m_limits; }
    // Ends every export (at the end of the run).
    void ReleaseAll();

private:
    struct Client {
        int objects = 0;
        std::size_t charged = 0;  // at least what its objects hold, unless stale
        bool stale = false;       // an object came that may hold more than was charged
    };
    struct Entry {
        QString client;
        BusObject* adaptor;
    };

    void Watch(const QString& client);
    void ReleaseClient(const QString& client);
    void Unexport(std::map<QString, Entry>::iterator entry);
    void Recount(const QString& client);
    bool FitsKept(IUnknown* target, std::size_t bytes) const;

    QDBusConnection m_connection;
    AutomationLimits m_limits;
    QDBusServiceWatcher* m_watcher;
    std::map<QString, Entry> m_entries;  // by path
    std::map<QString, Client> m_clients;
    std::vector<ComPtr<IUnknown>> m_kept;
    std::map<ScheduleEntry, std::size_t> m_schedule;  // what clients wrote there, by entry
    std::size_t m_scheduleBytes = 0;
    int m_objects = 0;
    std::size_t m_charged = 0;
    quint64 m_nextNumber = 1;
};
