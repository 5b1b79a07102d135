#pragma once
// The root object on the session bus: the program's root (ProgramRoot) for other processes, and
// the maker of objects of the object model's classes by their ProgIDs. Buddies come as snapshots,
// one dictionary each ("MemoName", "UserName", "MemoGroup", "Group", "HostName", "LoginName", "MAC",
// "Version", "IP", "PersonalText" as texts, "Port" and "IPNumber" as numbers).
#include "plugin_api/tk_object_model.h"
#include "plugins/automation_objects.h"
#include "plugins/bus_callee.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QVariantMap>

class BusRoot : public BusCallee, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovik.Messenger.Root")
public:
    explicit BusRoot(AutomationObjects& objects);

public slots:
    // "Tovik.TKData", "Tovik.TKDataCollection", "Tovik.TKBuddy", "Tovik.TKBuddyCollection",
    // "Tovik.TKTools" or "Tovik.TKCalendar" (or the same with ".1"; the case does not matter): a new
    // object, which the caller releases.
    QDBusObjectPath CreateObject(const QString& progId);
    QString GetVersion();
    bool GetUsers(QList<QVariantMap>& users);
    bool GetUsersOfGroup(const QString& group, bool ownGroup, QList<QVariantMap>& users);
    bool GetUser(const QString& ip, QVariantMap& user);
    // The configuration set shared with the plug-ins and kept with the settings.
    QDBusObjectPath GetConfigData();
    bool GetDataPath(QString& path);
    bool SendMsg(const QString& addresses, const QString& text, const QString& files);
    // Waits for the user (the caller's timeout must allow for it).
    bool SelectUsers(const QString& title, const QString& preset, const QString& group, int count,
                     bool extendedOnly, QString& result);
    bool OpenChat(const QString& ip);
    bool RefreshUsers();
    bool GetMyInfo(QString& name, QString& host, QString& ip, QString& mac, int& port);

private:
    // The program's root, or null with an error as the reply.
    ITKRoot* Root();
    bool Check(HRESULT hr);
    QDBusObjectPath Export(IUnknown* object, BusObjectKind kind);
    bool Snapshots(HRESULT hr, IDispatch* collection, QList<QVariantMap>& users);

    AutomationObjects& m_objects;
};

// Registers the types the root's replies carry; before the root is served.
void RegisterBusRootTypes();
