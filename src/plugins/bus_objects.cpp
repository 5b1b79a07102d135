/*
 * Turns D-Bus calls into calls on COM interfaces, for data sets, collections, buddy snapshots and
 * tools. A slot first asks Allowed, then resolves object arguments with Argument and pays for
 * growth with Charge, and only then calls the interface, whose HRESULT goes through Check or
 * becomes a plain false. These helpers send the error reply themselves, so a slot just stops at
 * the first false. Objects travel as paths: Export makes a path for one going out and Argument
 * finds the object for one coming in, both through the shared AutomationObjects and under the
 * client's name. MakeBusObject and InterfaceOfKind tie a kind to its face and its interface.
 */
#include "plugins/bus_objects.h"

#include "platform/com_text.h"
#include "plugins/bus_calendar.h"
#include "plugins/automation_bus_names.h"
#include "plugins/object_footprint.h"
#include "plugins/tk_data_xml.h"

#include <QDBusMessage>

namespace {

// What a value costs the set besides its text or bytes.
constexpr std::size_t kValueBytes = sizeof(VARIANT);

// Counts UTF-16 units without a terminator: "abc" is 6 bytes, and a character outside the basic
// plane takes 4.
std::size_t TextBytes(const QString& text)
{
    return static_cast<std::size_t>(text.size()) * sizeof(char16_t);
}

// What an object brings along when another one comes to hold it.
std::size_t Footprint(IUnknown* object)
{
    // The set starts empty on each call, so nothing counted for an earlier argument is left out of
    // this one.
    std::unordered_set<IUnknown*> counted;
    return object == nullptr ? 0 : ObjectFootprint(object, counted);
}

// The cast to unsigned keeps the sign of a failure code out of the text, and the padding gives
// eight digits: E_FAIL reads 0x80004005.
QString ResultText(HRESULT hr)
{
    return QStringLiteral("the call failed (0x%1)").arg(static_cast<quint32>(hr), 8, 16, QLatin1Char('0'));
}

}  // namespace

BusObject::BusObject(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object)
    : m_objects(objects), m_client(client), m_object(std::move(object))
{
}

// Once m_object is empty, Allowed refuses calls that still reach this face before the event loop
// deletes it.
void BusObject::Drop()
{
    m_object.Reset();
    deleteLater();
}

// The face doesn't store its own path, so the path the call was sent to names the export to end.
// That makes this meaningful only during a D-Bus call, which Allowed has checked by then.
void BusObject::Release()
{
    if (Allowed()) m_objects.Release(m_client, message().path());
}

// Has to come before a slot uses its interface pointer. calledFromDBus is tested first because
// message() has a meaning only during a bus call; for a received message, service() is the
// sender's name. A direct call from C++ code gets false with no reply, as there is nobody to
// answer.
bool BusObject::Allowed()
{
    if (calledFromDBus() && message().service() == m_client && m_object) return true;
    // Another client's objects are not there for it.
    if (calledFromDBus())
        sendErrorReply(kBusErrorUnknownObject, QStringLiteral("no such object: %1").arg(message().path()));
    return false;
}

// S_FALSE counts as success here, since SUCCEEDED accepts any code that isn't negative; slots that
// must tell it from S_OK compare with S_OK instead. After sendErrorReply Qt sends no ordinary
// reply, so what the slot then returns does not reach the client.
bool BusObject::Check(HRESULT hr)
{
    if (SUCCEEDED(hr)) return true;
    sendErrorReply(kBusErrorFailed, ResultText(hr));
    return false;
}

// Names m_object as the holder that is about to grow. Call it before the change, so that a refusal
// leaves the object as it was.
bool BusObject::Charge(std::size_t bytes)
{
    if (m_objects.Charge(m_client, m_object.Get(), bytes)) return true;
    sendErrorReply(kBusErrorLimitReached, QStringLiteral("the objects of this client hold too much"));
    return false;
}

// valueBytes is only what the value holds beyond the item's fixed part, which is why the number
// setters pass 0.
bool BusObject::Charge(const QString& key, std::size_t valueBytes)
{
    return Charge(DataItemBytes(TextBytes(key), valueBytes));
}

bool BusObject::ChargeXml(const QString& xml)
{
    // An element becomes an item of a set, or a set of a collection with its entry: either holds at
    // most this besides what its text holds.
    constexpr std::size_t kElementBytes = 256;
    // Each end tag also contains a '<', so the difference can't be negative. Comments and
    // declarations count as elements too, which errs towards charging more. Example: 11 characters
    // with an outer element and one self-closing child have three '<', one of them in an end tag,
    // so the charge is 22 + 2 * 256 = 534 bytes.
    const auto elements = xml.count(QLatin1Char('<')) - xml.count(QLatin1String("</"));
    return Charge(TextBytes(xml) + static_cast<std::size_t>(elements) * kElementBytes);
}

// The length is in characters, not bytes, and a text of exactly the limit still passes. Callers
// measure before they build the text, so one that is too long is never made.
bool BusObject::FitsXml(std::size_t length)
{
    if (length <= m_objects.Limits().xmlLength) return true;
    sendErrorReply(kBusErrorLimitReached, QStringLiteral("the XML text would be too long: %1 characters or more").arg(length));
    return false;
}

// A D-Bus object path can't be empty, so "/" stands for no object. It is returned for a null
// object, which is no error, and also after a failed export, where the error reply is what the
// client gets.
QDBusObjectPath BusObject::Export(IDispatch* object, BusObjectKind kind)
{
    if (object == nullptr) return QDBusObjectPath(QStringLiteral("/"));
    QString errorName, errorText;
    const QString path = m_objects.Export(m_client, object, kind, errorName, errorText);
    if (path.isEmpty()) sendErrorReply(errorName, errorText);
    return QDBusObjectPath(path.isEmpty() ? QStringLiteral("/") : path);
}

// A true result may still leave object null, namely for "/", so callers must cope with null. The
// search is made under m_client, so a path exported to another client isn't found. Ring example:
// when set A holds set B, passing A to a setter of B is refused, because B would then hold its own
// holder.
bool BusObject::Argument(const QDBusObjectPath& path, const IID& iid, ComPtr<IDispatch>& object)
{
    object.Reset();
    if (path.path() == QLatin1String("/")) return true;
    ComPtr<IUnknown> found = m_objects.Find(m_client, path.path());
    if (!found) {
        sendErrorReply(kBusErrorUnknownObject, QStringLiteral("no such object: %1").arg(path.path()));
        return false;
    }
    // The pointer fetched for iid is kept as an IDispatch, so iid must name an interface derived
    // from IDispatch.
    if (FAILED(found->QueryInterface(iid, object.OutVoid()))) {
        sendErrorReply(kBusErrorInvalidArgument,
                       QStringLiteral("%1 is not of the kind asked for").arg(path.path()));
        return false;
    }
    // An object that held itself would never be freed.
    if (ObjectHolds(object.Get(), m_object.Get())) {
        // Emptied so that the caller isn't left holding an object that was refused.
        object.Reset();
        sendErrorReply(kBusErrorInvalidArgument, QStringLiteral("%1 holds this object").arg(path.path()));
        return false;
    }
    return true;
}

// Data sets.

BusData::BusData(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object)
    : BusObject(objects, client, object)
{
    // The base was given a copy of the pointer, so object is still usable here. It must answer
    // ITKData: the slots use m_data without testing it.
    object->QueryInterface(IID_ITKData, m_data.OutVoid());
}

void BusData::SetLong(const QString& key, int value)
{
    if (Allowed() && Charge(key, 0)) Check(m_data->SetLong(ScopedBstr::FromText(key), value));
}

// A result other than S_OK, failures included, comes back as false with value 0 and no error
// reply. The other getters by key treat the result the same way.
bool BusData::GetLong(const QString& key, int& value)
{
    value = 0;
    std::int32_t got = 0;
    if (!Allowed() || m_data->GetLong(ScopedBstr::FromText(key), &got) != S_OK) return false;
    value = got;
    return true;
}

// The full new text is charged, with nothing taken off here for a value already under the key.
void BusData::SetString(const QString& key, const QString& value)
{
    if (Allowed() && Charge(key, TextBytes(value)))
        Check(m_data->SetString(ScopedBstr::FromText(key), ScopedBstr::FromText(value)));
}

bool BusData::GetString(const QString& key, QString& value)
{
    value.clear();
    if (!Allowed()) return false;
    ScopedBstr text;
    const bool found = m_data->GetString(ScopedBstr::FromText(key), text.Out()) == S_OK;
    value = text.Text();
    return found;
}

void BusData::SetDouble(const QString& key, double value)
{
    if (Allowed() && Charge(key, 0)) Check(m_data->SetDouble(ScopedBstr::FromText(key), value));
}

bool BusData::GetDouble(const QString& key, double& value)
{
    value = 0;
    return Allowed() && m_data->GetDouble(ScopedBstr::FromText(key), &value) == S_OK;
}

void BusData::SetBytes(const QString& key, const QByteArray& value)
{
    if (!Allowed() || !Charge(key, static_cast<std::size_t>(value.size()))) return;
    // The interface takes a non-const pointer although value is const. QByteArray shares its
    // storage between copies, so a setter that wrote through this pointer would change the other
    // copies as well.
    auto* bytes = reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.constData()));
    Check(m_data->SetBytes(ScopedBstr::FromText(key), bytes, static_cast<std::int32_t>(value.size())));
}

bool BusData::GetBytes(const QString& key, QByteArray& value)
{
    value.clear();
    if (!Allowed()) return false;
    const ScopedBstr name = ScopedBstr::FromText(key);
    std::int32_t length = 0;
    // The length is asked for first because the buffer must have its size before the bytes are
    // fetched; a negative length must not reach resize.
    if (m_data->GetBytesLength(name, &length) != S_OK || length < 0) return false;
    value.resize(length);
    return m_data->GetBytes(name, reinterpret_cast<std::uint8_t*>(value.data()), length) == S_OK;
}

// Shared by the setters that store an object. The order matters: Argument must find the object
// before its footprint can be charged, and the charge must pass before the set takes hold of it.
// For "/" held is null, the footprint is 0, only the item with its key is charged, and the setter
// receives null.
void BusData::SetHeld(const QString& key, const QDBusObjectPath& path, const IID& iid,
                      HRESULT (ITKData::*setter)(BSTR, IDispatch*))
{
    ComPtr<IDispatch> held;
    if (Allowed() && Argument(path, iid, held) && Charge(key, Footprint(held.Get())))
        Check(((*m_data.Get()).*setter)(ScopedBstr::FromText(key), held.Get()));
}

// True means that the key was found, not that there is an object: a null one found with S_OK gives
// true with "/". If the export fails, the error reply takes the place of both outputs.
bool BusData::GetHeld(const QString& key, QDBusObjectPath& path, BusObjectKind kind,
                      HRESULT (ITKData::*getter)(BSTR, IDispatch**))
{
    path = QDBusObjectPath(QStringLiteral("/"));
    ComPtr<IDispatch> held;
    if (!Allowed() || ((*m_data.Get()).*getter)(ScopedBstr::FromText(key), held.Out()) != S_OK) return false;
    path = Export(held.Get(), kind);
    return true;
}

void BusData::SetData(const QString& key, const QDBusObjectPath& data)
{
    SetHeld(key, data, IID_ITKData, &ITKData::SetData);
}

bool BusData::GetData(const QString& key, QDBusObjectPath& data)
{
    return GetHeld(key, data, BusObjectKind::kData, &ITKData::GetData);
}

void BusData::SetObject(const QString& key, const QDBusObjectPath& object)
{
    // The same interface is demanded as in SetData, so clients can store only data sets this way;
    // just the setter differs.
    SetHeld(key, object, IID_ITKData, &ITKData::SetObject);
}

bool BusData::GetObject(const QString& key, QDBusObjectPath& object)
{
    return GetHeld(key, object, BusObjectKind::kData, &ITKData::GetObject);
}

void BusData::SetCollection(const QString& key, const QDBusObjectPath& collection)
{
    SetHeld(key, collection, IID_ITKDataCollection, &ITKData::SetCollection);
}

bool BusData::GetCollection(const QString& key, QDBusObjectPath& collection)
{
    return GetHeld(key, collection, BusObjectKind::kDataCollection, &ITKData::GetCollection);
}

QString BusData::ToXML()
{
    ScopedBstr xml;
    // On refusal or failure xml stays as it was made, and the error reply goes out instead of the
    // text.
    if (Allowed() && FitsXml(DataSetXmlLength(*m_data.Get()))) Check(m_data->ToXML(xml.Out()));
    return xml.Text();
}

bool BusData::FromXML(const QString& xml)
{
    // The charge is made before parsing, from the text alone, so it applies even to a text that
    // then proves unreadable. Such a text gives false without an error reply, while a refused
    // charge does send one.
    return Allowed() && ChargeXml(xml) && m_data->FromXML(ScopedBstr::FromText(xml)) == S_OK;
}

int BusData::GetCount()
{
    std::int32_t count = 0;
    if (Allowed()) m_data->GetCount(&count);
    return count;
}

bool BusData::GetItemAt(int index, QString& key, QDBusVariant& value)
{
    key.clear();
    // An invalid QVariant can't be sent over D-Bus, so value starts as an empty string. It stays
    // so when there is no item, and for a variant type that none of the branches below handles.
    value = QDBusVariant(QString());
    if (!Allowed()) return false;
    ScopedBstr name;
    VARIANT item;
    VariantInit(&item);
    if (m_data->GetItemAt(index, name.Out(), &item) != S_OK) return false;
    key = name.Text();
    if (item.vt == VT_I4) {
        value = QDBusVariant(static_cast<int>(item.lVal));
    } else if (item.vt == VT_R8) {
        value = QDBusVariant(item.dblVal);
    } else if (item.vt == VT_BSTR) {
        value = QDBusVariant(BstrToQString(item.bstrVal));
    } else if (item.vt == (VT_ARRAY | VT_UI1) && item.parray != nullptr) {
        // QByteArray copies the bytes, so the result outlives the array that VariantClear frees.
        // Only the first bound is read, as the bytes lie in one dimension.
        value = QDBusVariant(QByteArray(static_cast<const char*>(item.parray->pvData),
                                        static_cast<qsizetype>(item.parray->rgsabound[0].cElements)));
    } else if (item.vt == VT_DISPATCH) {
        // VT_DISPATCH doesn't tell a set from a collection, so the object itself is asked. A null
        // object skips the question and is exported as "/".
        ComPtr<ITKDataCollection> sets;
        const bool isCollection = item.pdispVal != nullptr && SUCCEEDED(item.pdispVal->QueryInterface(
                                                                  IID_ITKDataCollection, sets.OutVoid()));
        value = QDBusVariant(QVariant::fromValue(
            Export(item.pdispVal, isCollection ? BusObjectKind::kDataCollection : BusObjectKind::kData)));
    }
    // Must follow the branches: it frees the string or array and drops the object reference that
    // they read from.
    VariantClear(&item);
    return true;
}

// Needs both a successful call and the removed flag. A failure and a key that removed nothing look
// alike to the client: false, without an error reply.
bool BusData::RemoveItem(const QString& key)
{
    VARIANT_BOOL removed = VARIANT_FALSE;
    return Allowed() && SUCCEEDED(m_data->RemoveItem(ScopedBstr::FromText(key), &removed)) &&
           removed == VARIANT_TRUE;
}

// Collections of data sets.

BusDataCollection::BusDataCollection(AutomationObjects& objects, const QString& client,
                                     ComPtr<IUnknown> object)
    : BusObject(objects, client, object)
{
    object->QueryInterface(IID_ITKDataCollection, m_sets.OutVoid());
}

QDBusObjectPath BusDataCollection::Item(int index)
{
    ComPtr<IDispatch> set;
    // A success that gives no set, such as S_FALSE, passes Check, and Export then turns the null
    // into "/".
    if (!Allowed() || !Check(m_sets->Item(index, set.Out()))) return QDBusObjectPath(QStringLiteral("/"));
    return Export(set.Get(), BusObjectKind::kData);
}

int BusDataCollection::GetCount()
{
    std::int32_t count = 0;
    if (Allowed()) m_sets->GetCount(&count);
    return count;
}

// A collection entry has no key, so its price is one VARIANT plus whatever the set brings along.
// "/" passes Argument as null and is left to the interface to accept or refuse; a failure becomes
// the error reply.
void BusDataCollection::Add(const QDBusObjectPath& data)
{
    ComPtr<IDispatch> set;
    if (Allowed() && Argument(data, IID_ITKData, set) && Charge(kValueBytes + Footprint(set.Get())))
        Check(m_sets->Add(set.Get()));
}

void BusDataCollection::Remove(int index)
{
    // The index is passed on unchecked; a failure code from the collection becomes the error
    // reply.
    if (Allowed()) Check(m_sets->Remove(index));
}

QString BusDataCollection::ToXML()
{
    ScopedBstr xml;
    if (Allowed() && FitsXml(DataCollectionXmlLength(*m_sets.Get()))) Check(m_sets->ToXML(xml.Out()));
    return xml.Text();
}

bool BusDataCollection::FromXML(const QString& xml)
{
    return Allowed() && ChargeXml(xml) && m_sets->FromXML(ScopedBstr::FromText(xml)) == S_OK;
}

// Buddy snapshots.

BusBuddy::BusBuddy(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object)
    : BusObject(objects, client, object)
{
    object->QueryInterface(IID_ITKBuddy, m_buddy.OutVoid());
}

// One body for the string getters declared in the header, which differ only in the member pointer
// they pass. When the call is refused or fails, the text returned is not sent.
QString BusBuddy::Text(HRESULT (ITKBuddy::*getter)(BSTR*))
{
    ScopedBstr text;
    if (Allowed()) Check(((*m_buddy.Get()).*getter)(text.Out()));
    return text.Text();
}

// Charged by the text alone, since a snapshot's fields have no keys. A new string setter should go
// through here so that its text is counted.
void BusBuddy::SetText(HRESULT (ITKBuddy::*setter)(BSTR), const QString& text)
{
    if (Allowed() && Charge(TextBytes(text))) Check(((*m_buddy.Get()).*setter)(ScopedBstr::FromText(text)));
}

int BusBuddy::Number(HRESULT (ITKBuddy::*getter)(std::int32_t*))
{
    std::int32_t number = 0;
    if (Allowed()) Check(((*m_buddy.Get()).*getter)(&number));
    return number;
}

// Nothing is charged, unlike in SetText, because a number takes the same room whatever its value.
void BusBuddy::SetNumber(HRESULT (ITKBuddy::*setter)(std::int32_t), int value)
{
    if (Allowed()) Check(((*m_buddy.Get()).*setter)(value));
}

void BusBuddy::SetIcon(bool firstList, int index)
{
    // VARIANT_TRUE is -1, while a bool converts to 1, so the flag is translated explicitly.
    if (Allowed()) Check(m_buddy->SetIcon(firstList ? VARIANT_TRUE : VARIANT_FALSE, index));
}

// Collections of buddy snapshots.

BusBuddyCollection::BusBuddyCollection(AutomationObjects& objects, const QString& client,
                                       ComPtr<IUnknown> object)
    : BusObject(objects, client, object)
{
    object->QueryInterface(IID_ITKBuddyCollection, m_buddies.OutVoid());
}

QDBusObjectPath BusBuddyCollection::Item(int index)
{
    ComPtr<IDispatch> buddy;
    if (!Allowed() || !Check(m_buddies->Item(index, buddy.Out())))
        return QDBusObjectPath(QStringLiteral("/"));
    return Export(buddy.Get(), BusObjectKind::kBuddy);
}

int BusBuddyCollection::GetCount()
{
    std::int32_t count = 0;
    if (Allowed()) m_buddies->GetCount(&count);
    return count;
}

// Works as BusDataCollection::Add does, but Argument demands ITKBuddy, so the path of a data set
// that doesn't answer it is refused before anything is charged.
void BusBuddyCollection::Add(const QDBusObjectPath& buddy)
{
    ComPtr<IDispatch> snapshot;
    if (Allowed() && Argument(buddy, IID_ITKBuddy, snapshot) &&
        Charge(kValueBytes + Footprint(snapshot.Get())))
        Check(m_buddies->Add(snapshot.Get()));
}

void BusBuddyCollection::Remove(int index)
{
    if (Allowed()) Check(m_buddies->Remove(index));
}

// The tools.

BusTools::BusTools(AutomationObjects& objects, const QString& client, ComPtr<IUnknown> object)
    : BusObject(objects, client, object)
{
    object->QueryInterface(IID_ITKTools, m_tools.OutVoid());
}

QString BusTools::NewGuid()
{
    ScopedBstr text;
    if (Allowed()) Check(m_tools->NewGuid(text.Out()));
    return text.Text();
}

// Trouble is told in two ways: a failed HRESULT becomes an error reply, while text from the error
// output is returned as an ordinary result that the client must look at.
QString BusTools::RunProgram(const QString& program, const QString& parameters)
{
    ScopedBstr error;
    if (Allowed())
        Check(m_tools->RunProgram(ScopedBstr::FromText(program), ScopedBstr::FromText(parameters),
                                  error.Out()));
    return error.Text();
}

QString BusTools::GetPinyin(const QString& text, int flags)
{
    ScopedBstr result;
    if (Allowed()) Check(m_tools->GetPinyin(ScopedBstr::FromText(text), flags, result.Out()));
    return result.Text();
}

QString BusTools::Md5(const QString& text)
{
    ScopedBstr hex;
    if (Allowed()) Check(m_tools->Md5(ScopedBstr::FromText(text), hex.Out()));
    return hex.Text();
}

// The face is created without a parent, so the caller owns it; BusObject::Drop is the way to end
// it. The object must answer InterfaceOfKind(kind), because the constructors don't report a
// mismatch. A new kind needs a case here and in InterfaceOfKind.
BusObject* MakeBusObject(BusObjectKind kind, AutomationObjects& objects, const QString& client,
                         ComPtr<IUnknown> object)
{
    switch (kind) {
        case BusObjectKind::kData:
            return new BusData(objects, client, std::move(object));
        case BusObjectKind::kDataCollection:
            return new BusDataCollection(objects, client, std::move(object));
        case BusObjectKind::kBuddy:
            return new BusBuddy(objects, client, std::move(object));
        case BusObjectKind::kBuddyCollection:
            return new BusBuddyCollection(objects, client, std::move(object));
        case BusObjectKind::kTools:
            return new BusTools(objects, client, std::move(object));
        case BusObjectKind::kCalendar:
            return new BusCalendar(objects, client, std::move(object));
    }
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when an enumerator has no case.
    return nullptr;
}

const IID& InterfaceOfKind(BusObjectKind kind)
{
    switch (kind) {
        case BusObjectKind::kData:
            return IID_ITKData;
        case BusObjectKind::kDataCollection:
            return IID_ITKDataCollection;
        case BusObjectKind::kBuddy:
            return IID_ITKBuddy;
        case BusObjectKind::kBuddyCollection:
            return IID_ITKBuddyCollection;
        case BusObjectKind::kTools:
            return IID_ITKTools;
        case BusObjectKind::kCalendar:
            return IID_ITKCalendar;
    }
    // Every COM object answers IUnknown, so this fallback tells nothing about an object's kind.
    return IID_IUnknown;
}
