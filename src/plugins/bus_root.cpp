/*
 * Lets other processes use the program's root over D-Bus: a slot call becomes a call on ITKRoot,
 * or an object creation, and its HRESULT becomes the reply. Slots that need the root fetch it
 * through Root(), and results go through Check(); both send the error reply themselves, so a slot
 * then only has to return. Objects are handed out as paths through the shared AutomationObjects,
 * while buddies are copied into dictionaries that the client need not release. The bool slots
 * return true only for S_OK, so another success code such as S_FALSE reaches the client as a plain
 * false without an error.
 */
#include "plugins/bus_root.h"

#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/automation_bus_names.h"
#include "plugins/program_root.h"

#include <QDBusMessage>
#include <QDBusMetaType>

namespace {

// Ties the name a client sends to the class id for CoCreateInstance and to the kind the new object
// is exported as.
struct CreatableClass {
    const char* progId;
    CLSID clsid;
    BusObjectKind kind;
};

// Names stand here without a version suffix, as FindClass adds ".1" itself. The kind must fit the
// class beside it: CreateObject passes it on with nothing but an IUnknown.
constexpr CreatableClass kCreatable[] = {
    {"Tovik.TKData", CLSID_TKData, BusObjectKind::kData},
    {"Tovik.TKDataCollection", CLSID_TKDataCollection, BusObjectKind::kDataCollection},
    {"Tovik.TKBuddy", CLSID_TKBuddy, BusObjectKind::kBuddy},
    {"Tovik.TKBuddyCollection", CLSID_TKBuddyCollection, BusObjectKind::kBuddyCollection},
    {"Tovik.TKTools", CLSID_TKTools, BusObjectKind::kTools},
    {"Tovik.TKCalendar", CLSID_TKCalendar, BusObjectKind::kCalendar},
};

// The whole text must match, apart from case: "tovik.tkdata.1" finds the first row,
// "Tovik.TKData.2" finds none and gives null. The result points into the constant table and is not
// to be freed.
const CreatableClass* FindClass(const QString& progId)
{
    for (const CreatableClass& known : kCreatable) {
        const QString name = QLatin1String(known.progId);
        if (progId.compare(name, Qt::CaseInsensitive) == 0 ||
            progId.compare(name + QLatin1String(".1"), Qt::CaseInsensitive) == 0)
            return &known;
    }
    return nullptr;
}

// The getter is passed as a member pointer, so one helper serves each text field. Its result code
// is not looked at: a field that fails does not stop the rest of the snapshot.
QString Text(ITKBuddy* buddy, HRESULT (ITKBuddy::*getter)(BSTR*))
{
    ScopedBstr text;
    (buddy->*getter)(text.Out());
    return text.Text();
}

int Number(ITKBuddy* buddy, HRESULT (ITKBuddy::*getter)(std::int32_t*))
{
    // The start value is what the client sees if the getter fails without writing.
    std::int32_t number = 0;
    (buddy->*getter)(&number);
    return number;
}

// Calls the getters one by one and copies their values, so later changes to the buddy do not show
// in the dictionary. Clients look the values up by these keys, so renaming one breaks them.
QVariantMap Snapshot(ITKBuddy* buddy)
{
    return {
        {QStringLiteral("MemoName"), Text(buddy, &ITKBuddy::GetMemoName)},
        {QStringLiteral("UserName"), Text(buddy, &ITKBuddy::GetUserName)},
        {QStringLiteral("MemoGroup"), Text(buddy, &ITKBuddy::GetMemoGroup)},
        {QStringLiteral("Group"), Text(buddy, &ITKBuddy::GetGroup)},
        {QStringLiteral("HostName"), Text(buddy, &ITKBuddy::GetHostName)},
        {QStringLiteral("LoginName"), Text(buddy, &ITKBuddy::GetLoginName)},
        {QStringLiteral("MAC"), Text(buddy, &ITKBuddy::GetMAC)},
        {QStringLiteral("Version"), Text(buddy, &ITKBuddy::GetVersion)},
        {QStringLiteral("Port"), Number(buddy, &ITKBuddy::GetPort)},
        {QStringLiteral("IPNumber"), Number(buddy, &ITKBuddy::GetIPNumber)},
        {QStringLiteral("IP"), Text(buddy, &ITKBuddy::GetIP)},
        {QStringLiteral("PersonalText"), Text(buddy, &ITKBuddy::GetPersonalText)},
    };
}

}  // namespace

void RegisterBusRootTypes()
{
    // QtDBus cannot marshal a list of dictionaries until the type is registered; GetUsers and
    // GetUsersOfGroup return one.
    qDBusRegisterMetaType<QList<QVariantMap>>();
}

// Only a reference is kept, so the AutomationObjects must outlive this object.
BusRoot::BusRoot(AutomationObjects& objects) : m_objects(objects)
{
}

ITKRoot* BusRoot::Root()
{
    // Asked for anew on each call and not kept, so a client that came too early can simply try
    // again.
    ITKRoot* root = ProgramRoot();
    if (root == nullptr)
        sendErrorReply(kBusErrorNotReady, QStringLiteral("the program has not finished starting"));
    return root;
}

// Passes every success code, S_FALSE included, so callers that need a full result test for S_OK as
// well. Once an error reply is sent, Qt ignores the slot's return value and output parameters.
bool BusRoot::Check(HRESULT hr)
{
    if (SUCCEEDED(hr)) return true;
    // Unsigned and padded to eight digits, so E_FAIL reads 0x80004005.
    sendErrorReply(
        kBusErrorFailed,
        QStringLiteral("the call failed (0x%1)").arg(static_cast<quint32>(hr), 8, 16, QLatin1Char('0')));
    return false;
}

// The object is exported in the name of the calling client, taken from the message being served,
// so this may run only inside a call that came over the bus.
QDBusObjectPath BusRoot::Export(IUnknown* object, BusObjectKind kind)
{
    QString errorName, errorText;
    const QString path = m_objects.Export(message().service(), object, kind, errorName, errorText);
    if (path.isEmpty()) sendErrorReply(errorName, errorText);
    // An empty text is not a valid D-Bus object path, so "/" stands in for it wherever a slot here
    // fails.
    return QDBusObjectPath(path.isEmpty() ? QStringLiteral("/") : path);
}

// Lookup, creation and export follow one another, and the first that fails sends its own error.
// The local pointer drops its reference on return, so nothing here keeps the object after the
// export.
QDBusObjectPath BusRoot::CreateObject(const QString& progId)
{
    const CreatableClass* known = FindClass(progId);
    if (known == nullptr) {
        sendErrorReply(kBusErrorUnknownClass, QStringLiteral("no class is called %1").arg(progId));
        return QDBusObjectPath(QStringLiteral("/"));
    }
    ComPtr<IUnknown> made;
    if (!Check(CoCreateInstance(known->clsid, nullptr, 0, IID_IUnknown, made.OutVoid())))
        return QDBusObjectPath(QStringLiteral("/"));
    return Export(made.Get(), known->kind);
}

QString BusRoot::GetVersion()
{
    ScopedBstr version;
    if (ITKRoot* root = Root()) Check(root->GetVersion(version.Out()));
    return version.Text();
}

// Shared end of the two list slots, which clear the list beforehand. S_FALSE or a null collection
// gives false with no error reply; a collection without any buddies gives true and an empty list.
bool BusRoot::Snapshots(HRESULT hr, IDispatch* collection, QList<QVariantMap>& users)
{
    if (!Check(hr) || hr != S_OK || collection == nullptr) return false;
    ComPtr<ITKBuddyCollection> buddies;
    if (!Check(collection->QueryInterface(IID_ITKBuddyCollection, buddies.OutVoid()))) return false;
    std::int32_t count = 0;
    buddies->GetCount(&count);
    for (std::int32_t i = 0; i < count; ++i) {
        ComPtr<IDispatch> item;
        ComPtr<ITKBuddy> buddy;
        // An item that cannot be fetched or is not a buddy is left out: of three items with a bad
        // second one, two dictionaries remain.
        if (SUCCEEDED(buddies->Item(i, item.Out())) && item &&
            SUCCEEDED(item->QueryInterface(IID_ITKBuddy, buddy.OutVoid())))
            users.push_back(Snapshot(buddy.Get()));
    }
    return true;
}

bool BusRoot::GetUsers(QList<QVariantMap>& users)
{
    users.clear();
    ITKRoot* root = Root();
    if (root == nullptr) return false;
    ComPtr<IDispatch> collection;
    // Kept in a variable because the order in which arguments are evaluated is not fixed: inside
    // the call below, collection.Get() might be read before the root has filled it.
    const HRESULT hr = root->GetUsers(collection.Out());
    return Snapshots(hr, collection.Get(), users);
}

bool BusRoot::GetUsersOfGroup(const QString& group, bool ownGroup, QList<QVariantMap>& users)
{
    users.clear();
    ITKRoot* root = Root();
    if (root == nullptr) return false;
    ComPtr<IDispatch> collection;
    const HRESULT hr = root->GetUsersOfGroup(ScopedBstr::FromText(group),
                                             ownGroup ? VARIANT_TRUE : VARIANT_FALSE, collection.Out());
    return Snapshots(hr, collection.Get(), users);
}

bool BusRoot::GetUser(const QString& ip, QVariantMap& user)
{
    user.clear();
    ITKRoot* root = Root();
    if (root == nullptr) return false;
    ComPtr<IDispatch> found;
    const HRESULT hr = root->GetUser(ScopedBstr::FromText(ip), found.Out());
    ComPtr<ITKBuddy> buddy;
    // Only a failure of the root's own call sends an error. S_FALSE, no object or an object that
    // is not a buddy gives false and an empty dictionary.
    if (!Check(hr) || hr != S_OK || !found || FAILED(found->QueryInterface(IID_ITKBuddy, buddy.OutVoid())))
        return false;
    user = Snapshot(buddy.Get());
    return true;
}

QDBusObjectPath BusRoot::GetConfigData()
{
    ComPtr<IDispatch> data;
    ITKRoot* root = Root();
    // The null test must come first, as it guards the call through root.
    if (root == nullptr || !Check(root->GetConfigData(data.Out())))
        return QDBusObjectPath(QStringLiteral("/"));
    // The set stays with the program when the client goes: what clients put there is bounded apart.
    if (data) m_objects.Keep(data.Get());
    return Export(data.Get(), BusObjectKind::kData);
}

bool BusRoot::GetDataPath(QString& path)
{
    path.clear();
    ITKRoot* root = Root();
    if (root == nullptr) return false;
    ScopedBstr text;
    const HRESULT hr = root->GetDataPath(text.Out());
    path = text.Text();
    // Check comes first so that a failure gets its error reply; the second test then turns S_FALSE
    // into false.
    return Check(hr) && hr == S_OK;
}

bool BusRoot::SendMsg(const QString& addresses, const QString& text, const QString& files)
{
    ITKRoot* root = Root();
    if (root == nullptr) return false;
    // The temporary strings live until the end of this statement, so they are valid for the whole
    // call but not after it.
    const HRESULT hr = root->SendMsg(ScopedBstr::FromText(addresses), ScopedBstr::FromText(text),
                                     ScopedBstr::FromText(files));
    return Check(hr) && hr == S_OK;
}

bool BusRoot::SelectUsers(const QString& title, const QString& preset, const QString& group, int count,
                          bool extendedOnly, QString& result)
{
    result.clear();
    ITKRoot* root = Root();
    if (root == nullptr) return false;
    ScopedBstr picked;
    // The count goes on as the client sent it; its range is left to the root.
    const HRESULT hr = root->SelectUsers(ScopedBstr::FromText(title), ScopedBstr::FromText(preset),
                                         ScopedBstr::FromText(group), count,
                                         extendedOnly ? VARIANT_TRUE : VARIANT_FALSE, picked.Out());
    result = picked.Text();
    return Check(hr) && hr == S_OK;
}

bool BusRoot::OpenChat(const QString& ip)
{
    ITKRoot* root = Root();
    if (root == nullptr) return false;
    const HRESULT hr = root->OpenChat(ScopedBstr::FromText(ip));
    return Check(hr) && hr == S_OK;
}

bool BusRoot::RefreshUsers()
{
    ITKRoot* root = Root();
    if (root == nullptr) return false;
    const HRESULT hr = root->RefreshUsers();
    return Check(hr) && hr == S_OK;
}

bool BusRoot::GetMyInfo(QString& name, QString& host, QString& ip, QString& mac, int& port)
{
    port = 0;
    ITKRoot* root = Root();
    if (root == nullptr) return false;
    // Filled in the order of the root's parameters: name, host, IP, MAC. The assignments below
    // rely on that order.
    ScopedBstr texts[4];
    std::int32_t number = 0;
    const HRESULT hr =
        root->GetMyInfo(texts[0].Out(), texts[1].Out(), texts[2].Out(), texts[3].Out(), &number);
    name = texts[0].Text();
    host = texts[1].Text();
    ip = texts[2].Text();
    mac = texts[3].Text();
    port = number;
    return Check(hr) && hr == S_OK;
}
