#pragma once
// The session bus's faces of the object model's objects: each call goes to the object's interface
// on the user-interface thread (where the bus delivers). Results the interfaces give as S_FALSE come
// back as a leading false; failures as bus errors (automation_bus_names.h).
#include "platform/com_ptr.h"
#include "plugin_api/tk_object_model.h"
#include "plugins/automation_objects.h"
#include "plugins/bus_callee.h"

#include <QByteArray>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QString>

class BusObject : public BusCallee, protected QDBusContext {
    Q_OBJECT
public:
    BusObject(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object);
    // Lets the object go at once; the face itself is deleted later, since a call may be under way.
    void Drop();
    IUnknown* Object() const { return m_object.Get(); }

public slots:
    // Ends this export; the object lives on while another path or object holds it.
    void Release();

protected:
    // True for a call of the owning client; otherwise the reply is an error.
    bool Allowed();
    // True when hr is a success; otherwise the reply is an error naming it.
    bool Check(HRESULT hr);
    // True when the client may make the program hold bytes more; otherwise the reply is an error.
    bool Charge(std::size_t bytes);
    bool Charge(const QString& key, std::size_t valueBytes);
    // Charges what reading the XML text may build: the text, and an item or a set per element.
    bool ChargeXml(const QString& xml);
    // True when an XML text of that length may be handed back; otherwise the reply is an error.
    bool FitsXml(std::size_t length);
    // A new path for an object a call gave out ("/" for none).
    QDBusObjectPath Export(IDispatch* object, BusObjectKind kind);
    // The client's object at path answering iid; "/" is no object. false (the reply an error) when the
    // path is not the client's, answers another interface, or holds this object already (a ring).
    bool Argument(const QDBusObjectPath& path, const IID& iid, ComPtr<IDispatch>& object);

    AutomationObjects& m_objects;
    QString m_client;
    ComPtr<IUnknown> m_object;
};

class BusData : public BusObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovik.Messenger.Data")
public:
    BusData(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object);

public slots:
    void SetLong(const QString& key, int value);
    bool GetLong(const QString& key, int& value);
    void SetString(const QString& key, const QString& value);
    bool GetString(const QString& key, QString& value);
    void SetDouble(const QString& key, double value);
    bool GetDouble(const QString& key, double& value);
    void SetBytes(const QString& key, const QByteArray& value);
    bool GetBytes(const QString& key, QByteArray& value);
    void SetData(const QString& key, const QDBusObjectPath& data);
    bool GetData(const QString& key, QDBusObjectPath& data);
    void SetObject(const QString& key, const QDBusObjectPath& object);
    bool GetObject(const QString& key, QDBusObjectPath& object);
    void SetCollection(const QString& key, const QDBusObjectPath& collection);
    bool GetCollection(const QString& key, QDBusObjectPath& collection);
    QString ToXML();
    bool FromXML(const QString& xml);
    int GetCount();
    // Objects come as paths ("/" for none).
    bool GetItemAt(int index, QString& key, QDBusVariant& value);
    bool RemoveItem(const QString& key);

private:
    void SetHeld(const QString& key, const QDBusObjectPath& path, const IID& iid,
                 HRESULT (ITKData::*setter)(BSTR, IDispatch*));
    bool GetHeld(const QString& key, QDBusObjectPath& path, BusObjectKind kind,
                 HRESULT (ITKData::*getter)(BSTR, IDispatch**));

    ComPtr<ITKData> m_data;
};

class BusDataCollection : public BusObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovik.Messenger.DataCollection")
public:
    BusDataCollection(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object);

public slots:
    QDBusObjectPath Item(int index);
    int GetCount();
    void Add(const QDBusObjectPath& data);
    void Remove(int index);
    QString ToXML();
    bool FromXML(const QString& xml);

private:
    ComPtr<ITKDataCollection> m_sets;
};

class BusBuddy : public BusObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovik.Messenger.Buddy")
public:
    BusBuddy(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object);

public slots:
    QString GetMemoName() { return Text(&ITKBuddy::GetMemoName); }
    void SetMemoName(const QString& text) { SetText(&ITKBuddy::SetMemoName, text); }
    QString GetUserName() { return Text(&ITKBuddy::GetUserName); }
    void SetUserName(const QString& text) { SetText(&ITKBuddy::SetUserName, text); }
    QString GetMemoGroup() { return Text(&ITKBuddy::GetMemoGroup); }
    void SetMemoGroup(const QString& text) { SetText(&ITKBuddy::SetMemoGroup, text); }
    QString GetGroup() { return Text(&ITKBuddy::GetGroup); }
    void SetGroup(const QString& text) { SetText(&ITKBuddy::SetGroup, text); }
    QString GetHostName() { return Text(&ITKBuddy::GetHostName); }
    void SetHostName(const QString& text) { SetText(&ITKBuddy::SetHostName, text); }
    QString GetLoginName() { return Text(&ITKBuddy::GetLoginName); }
    void SetLoginName(const QString& text) { SetText(&ITKBuddy::SetLoginName, text); }
    QString GetMAC() { return Text(&ITKBuddy::GetMAC); }
    void SetMAC(const QString& text) { SetText(&ITKBuddy::SetMAC, text); }
    int GetPort() { return Number(&ITKBuddy::GetPort); }
    void SetPort(int port) { SetNumber(&ITKBuddy::SetPort, port); }
    // Network byte order.
    int GetIPNumber() { return Number(&ITKBuddy::GetIPNumber); }
    void SetIPNumber(int address) { SetNumber(&ITKBuddy::SetIPNumber, address); }
    QString GetIP() { return Text(&ITKBuddy::GetIP); }
    void SetIP(const QString& text) { SetText(&ITKBuddy::SetIP, text); }
    QString GetPersonalText() { return Text(&ITKBuddy::GetPersonalText); }
    void SetPersonalText(const QString& text) { SetText(&ITKBuddy::SetPersonalText, text); }
    QString GetVersion() { return Text(&ITKBuddy::GetVersion); }
    void SetVersion(const QString& text) { SetText(&ITKBuddy::SetVersion, text); }
    // The icon itself is a picture in the program's memory, out of a client's reach; its index is not.
    void SetIcon(bool firstList, int index);

private:
    QString Text(HRESULT (ITKBuddy::*getter)(BSTR*));
    void SetText(HRESULT (ITKBuddy::*setter)(BSTR), const QString& text);
    int Number(HRESULT (ITKBuddy::*getter)(std::int32_t*));
    void SetNumber(HRESULT (ITKBuddy::*setter)(std::int32_t), int value);

    ComPtr<ITKBuddy> m_buddy;
};

class BusBuddyCollection : public BusObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovik.Messenger.BuddyCollection")
public:
    BusBuddyCollection(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object);

public slots:
    QDBusObjectPath Item(int index);
    int GetCount();
    void Add(const QDBusObjectPath& buddy);
    void Remove(int index);

private:
    ComPtr<ITKBuddyCollection> m_buddies;
};

class BusTools : public BusObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovik.Messenger.Tools")
public:
    BusTools(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object);

public slots:
    QString NewGuid();
    // The text the user would be shown, empty when the program started.
    QString RunProgram(const QString& program, const QString& parameters);
    QString GetPinyin(const QString& text, int flags);
    QString Md5(const QString& text);

private:
    ComPtr<ITKTools> m_tools;
};

// The face of a kind for an object answering its interface.
BusObject* MakeBusObject(BusObjectKind kind, AutomationObjects& objects, const QString& client,
                         ComPtr<IUnknown> object);
// The interface an object of the kind answers.
const IID& InterfaceOfKind(BusObjectKind kind);
