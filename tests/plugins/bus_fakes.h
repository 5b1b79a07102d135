/*
 * Stands in for the bus's COM objects with plain in-memory state that a test can set and inspect
 * through public fields. The root is where a caller starts: it creates two buddies, hands them out
 * by IP or in a freshly built collection, and keeps one settings object for its whole life.
 * Buddies, collections and roots hold their state per object, the tools hold none, and the
 * calendars share static tables that outlive them. Calls that a fake does not model return a fixed
 * answer or an error code instead of computing one.
 */
#pragma once
// Buddy snapshots, their collection and a root for the automation bus's tests: the smallest objects
// that answer the interfaces as the program's own do.
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"
#include "plugins/tk_data.h"

#include <QString>

#include <array>
#include <map>
#include <vector>

class FakeBuddy : public DispatchObject<ITKBuddy> {
public:
    std::map<int, QString> texts;  // by the getter's slot order
    // These are public so that a test can seed or check a value without going through the
    // interface.
    std::int32_t port = 0, address = 0, icon = 0;

// Makes a getter and setter that share slot n, so what a setter stores is what its getter returns.
// A slot never set reads as empty text with S_OK, because operator[] inserts an empty QString on
// first use.
#define FAKE_TEXT(n, Get, Set)           \
    HRESULT Get(BSTR* text) override     \
    {                                    \
        *text = QStringToBstr(texts[n]); \
        return S_OK;                     \
    }                                    \
    HRESULT Set(BSTR text) override      \
    {                                    \
        texts[n] = BstrToQString(text);  \
        return S_OK;                     \
    }
    // The slot numbers are part of the contract: FakeRoot fills slots 0 and 7 by number and
    // searches slot 7, so renumbering these lines means changing it too.
    FAKE_TEXT(0, GetMemoName, SetMemoName)
    FAKE_TEXT(1, GetUserName, SetUserName)
    FAKE_TEXT(2, GetMemoGroup, SetMemoGroup)
    FAKE_TEXT(3, GetGroup, SetGroup)
    FAKE_TEXT(4, GetHostName, SetHostName)
    FAKE_TEXT(5, GetLoginName, SetLoginName)
    FAKE_TEXT(6, GetMAC, SetMAC)
    FAKE_TEXT(7, GetIP, SetIP)
    FAKE_TEXT(8, GetPersonalText, SetPersonalText)
    FAKE_TEXT(9, GetVersion, SetVersion)
#undef FAKE_TEXT
    HRESULT GetPort(std::int32_t* value) override
    {
        *value = port;
        return S_OK;
    }
    HRESULT SetPort(std::int32_t value) override
    {
        port = value;
        return S_OK;
    }
    HRESULT GetIPNumber(std::int32_t* value) override
    {
        *value = address;
        return S_OK;
    }
    HRESULT SetIPNumber(std::int32_t value) override
    {
        address = value;
        return S_OK;
    }
    // The handle is zero whatever index SetIcon stored; that index can only be read from the icon
    // field.
    HRESULT GetIcon(VARIANT_BOOL, std::uintptr_t* handle) override
    {
        *handle = 0;
        return S_OK;
    }
    HRESULT SetIcon(VARIANT_BOOL, std::int32_t index) override
    {
        icon = index;
        return S_OK;
    }

protected:
    // Answers for three ids, all with the same pointer, and null for any other. The cast to the
    // interface comes before the conversion to void*, since after it the compiler can no longer
    // adjust the address to the right base.
    void* InterfaceFor(const IID& iid) override
    {
        return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKBuddy
                   ? static_cast<ITKBuddy*>(this)
                   : nullptr;
    }
};

class FakeBuddyCollection : public DispatchObject<ITKBuddyCollection> {
public:
    // Each entry holds a reference, so a buddy stays alive while it is listed, even if the root
    // that supplied it is gone.
    std::vector<ComPtr<IDispatch>> entries;

    HRESULT Item(std::int32_t index, IDispatch** buddy) override
    {
        *buddy = nullptr;
        // The size is cast to a signed type so that the comparison with index stays signed. With
        // two entries, 0 and 1 pass, while -1 and 2 fail and leave the result null.
        if (index < 0 || index >= static_cast<std::int32_t>(entries.size())) return E_FAIL;
        // QueryInterface gives the caller its own reference and fails for an entry that is not a
        // buddy. A null entry is not an error: it yields S_OK with a null result.
        return entries[index] ? entries[index]->QueryInterface(IID_ITKBuddy, reinterpret_cast<void**>(buddy))
                              : S_OK;
    }
    HRESULT GetCount(std::int32_t* count) override
    {
        *count = static_cast<std::int32_t>(entries.size());
        return S_OK;
    }
    HRESULT Add(IDispatch* buddy) override
    {
        // Share takes a further reference, so the caller keeps the one it already has.
        entries.push_back(ComPtr<IDispatch>::Share(buddy));
        return S_OK;
    }
    HRESULT Remove(std::int32_t index) override
    {
        if (index < 0 || index >= static_cast<std::int32_t>(entries.size())) return E_FAIL;
        // Later entries move down by one: after removing index 0 of three, the old index 1 answers
        // at 0. A loop that removes while counting up would skip entries.
        entries.erase(entries.begin() + index);
        return S_OK;
    }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKBuddyCollection
                   ? static_cast<ITKBuddyCollection*>(this)
                   : nullptr;
    }
};

// Tools that say what they were asked.
class FakeTools : public DispatchObject<ITKTools> {
public:
    // The text is constant, so a test can compare it exactly, but two calls do not give distinct
    // values.
    HRESULT NewGuid(BSTR* text) override
    {
        *text = QStringToBstr(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
        return S_OK;
    }
    // Starts nothing. The request comes back through the error text, so "a" with parameters "b"
    // gives "a b".
    HRESULT RunProgram(BSTR program, BSTR parameters, BSTR* error) override
    {
        *error = QStringToBstr(BstrToQString(program) + " " + BstrToQString(parameters));
        return S_OK;
    }
    // Appends the flags in decimal so that a test sees both arguments arrive: "ab" with flags 3
    // gives "ab3".
    HRESULT GetPinyin(BSTR text, std::int32_t flags, BSTR* result) override
    {
        *result = QStringToBstr(BstrToQString(text) + QString::number(flags));
        return S_OK;
    }
    HRESULT Md5(BSTR, BSTR*) override { return E_FAIL; }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKTools
                   ? static_cast<ITKTools*>(this)
                   : nullptr;
    }
};

// A root with two known users, whose calls are recorded.
class FakeRoot : public DispatchObject<ITKRoot> {
public:
    FakeRoot()
    {
        for (int i = 0; i < 2; ++i) {
            auto* buddy = new FakeBuddy;
            buddy->texts[0] = i == 0 ? QStringLiteral("张三") : QStringLiteral("bob");
            // The last number is i + 2, so the users end in 2 and 3 and neither matches the
            // address ending in 1 that GetMyInfo reports.
            buddy->texts[7] = QStringLiteral("198.18.0.%1").arg(i + 2);
            buddy->port = 2425;
            // Adopt takes over the reference the new object was created with; Share here would
            // leave one too many and the buddy would never be freed.
            users.push_back(ComPtr<FakeBuddy>::Adopt(buddy));
        }
    }
    std::vector<ComPtr<FakeBuddy>> users;
    // One object serves every GetConfigData call, so a value written through one returned pointer
    // is seen through the next.
    ComPtr<CTKData> config = ComPtr<CTKData>::Adopt(new CTKData);
    // Holds the latest SendMsg call only; each call overwrites it.
    QString sent;

    HRESULT GetObject(BSTR, IDispatch**) override { return S_OK; }
    HRESULT GetVersion(BSTR* version) override
    {
        *version = QStringToBstr(QStringLiteral("2.5a"));
        return S_OK;
    }
    HRESULT GetUsers(IDispatch** result) override
    {
        // Every call builds a new list, so adding to or removing from it leaves users alone. The
        // buddies in it are the root's own objects, not copies, so a change to one shows
        // everywhere. The list's first reference passes to the caller.
        auto* list = new FakeBuddyCollection;
        for (auto& user : users)
            list->Add(user.Get());
        *result = list;
        return S_OK;
    }
    // The group and the flag are ignored: any group gives both users.
    HRESULT GetUsersOfGroup(BSTR, VARIANT_BOOL, IDispatch** result) override { return GetUsers(result); }
    HRESULT GetUser(BSTR ip, IDispatch** user) override
    {
        *user = nullptr;
        for (auto& known : users) {
            // The match is on the exact text of the IP slot, so a test that changes that slot
            // changes which address finds the buddy.
            if (known->texts[7] == BstrToQString(ip)) {
                // The caller receives a raw pointer and will release it, so it needs a reference
                // beyond the one users holds.
                known->AddRef();
                *user = known.Get();
                return S_OK;
            }
        }
        // S_FALSE counts as success for SUCCEEDED, so a caller has to check for S_OK or for the
        // null pointer.
        return S_FALSE;
    }
    HRESULT GetConfigData(IDispatch** data) override
    {
        return config->QueryInterface(IID_ITKData, reinterpret_cast<void**>(data));
    }
    HRESULT GetDataPath(BSTR* path) override
    {
        *path = QStringToBstr(QStringLiteral("/home/u/tovik"));
        return S_OK;
    }
    HRESULT SendMsg(BSTR addresses, BSTR text, BSTR files) override
    {
        // Recorded before the address check, so a refused call is visible as well: no addresses
        // with the text "hi" stores "|hi|" and returns S_FALSE.
        sent = BstrToQString(addresses) + "|" + BstrToQString(text) + "|" + BstrToQString(files);
        return BstrToQString(addresses).isEmpty() ? S_FALSE : S_OK;
    }
    HRESULT SelectUsers(BSTR, BSTR, BSTR, std::int32_t, VARIANT_BOOL, BSTR* result) override
    {
        *result = QStringToBstr(QString());
        return S_FALSE;
    }
    HRESULT OpenChat(BSTR) override { return S_FALSE; }
    HRESULT RefreshUsers() override { return S_OK; }
    HRESULT GetMainWnd(std::uintptr_t* window) override
    {
        *window = 0;
        return S_OK;
    }
    HRESULT GetMyInfo(BSTR* name, BSTR* host, BSTR* ip, BSTR* mac, std::int32_t* port) override
    {
        *name = QStringToBstr(QStringLiteral("我"));
        *host = QStringToBstr(QStringLiteral("host-a"));
        *ip = QStringToBstr(QStringLiteral("198.18.0.1"));
        *mac = QStringToBstr(QStringLiteral("00AABBCCDDEE"));
        *port = 30985;
        return S_OK;
    }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKRoot ? static_cast<ITKRoot*>(this)
                                                                                 : nullptr;
    }
};

// A calendar whose schedule is one table shared by every instance, as the program's folder is.
class FakeCalendar : public DispatchObject<ITKCalendar> {
public:
    using Moment = std::array<std::int16_t, 6>;
    // Being static, both tables keep their entries until the process ends, so a test that needs an
    // empty schedule has to clear them first. The key runs from year down to second, which makes
    // the map's order chronological.
    static inline std::map<Moment, QString> notes;      // by date (time zero)
    static inline std::map<Moment, QString> reminders;  // their texts

    // Follows the Gregorian rule: 2024 and 2000 are leap years, 1900 is not. The result is spelled
    // as VARIANT_TRUE because that is -1, not the 1 a bool would convert to.
    HRESULT IsLeapYear(std::int16_t year, VARIANT_BOOL* leap) override
    {
        *leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT GetDayOfWeek(std::int16_t, std::int16_t, std::int16_t, std::int32_t* weekday) override
    {
        *weekday = 3;
        return S_OK;
    }
    // The calendar methods that return E_NOTIMPL leave their out parameters untouched, so a caller
    // must not read them after the failure.
    HRESULT GetMonthDays(std::int16_t, std::int16_t, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT GetLunarMonthDays(std::int16_t, std::int16_t, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT GetLunarYearDays(std::int16_t, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT GetLunarLeapMonth(std::int16_t, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT GetLunarYearText(std::int16_t, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetLunarMonthText(std::int16_t, VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetLunarDayText(std::int16_t, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDaysBetween(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                           std::int32_t*) override
    {
        return E_NOTIMPL;
    }
    // Gives the same date for any input, enough to check that four results travel back in the
    // right order, since all four differ.
    HRESULT SolarToLunar(std::int16_t, std::int16_t, std::int16_t, std::int32_t* y, std::int32_t* m,
                         std::int32_t* d, std::int32_t* term) override
    {
        *y = 2026, *m = 11, *d = 7, *term = 0;
        return S_OK;
    }
    HRESULT LunarToSolar(std::int16_t, std::int16_t, std::int16_t, std::int32_t*, std::int32_t*,
                         std::int32_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT DaysToLunar(std::int32_t, std::int32_t*, std::int32_t*, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT LunarToDays(std::int16_t, std::int16_t, std::int16_t, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT DaysToSolar(std::int32_t, std::int32_t*, std::int32_t*, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT GetSolarTerm(std::int16_t, std::int16_t, std::int16_t, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT GetDayLabel(std::int16_t, std::int16_t, std::int16_t, VARIANT_BOOL*, BSTR*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetDayNote(std::int16_t y, std::int16_t m, std::int16_t d, BSTR* text) override
    {
        // Uses find instead of operator[] so that reading a day without a note does not create
        // one. Such a day still answers S_OK, with empty text.
        const auto found = notes.find({y, m, d, 0, 0, 0});
        *text = QStringToBstr(found != notes.end() ? found->second : QString());
        return S_OK;
    }
    HRESULT SetDayNote(std::int16_t y, std::int16_t m, std::int16_t d, BSTR text, VARIANT_BOOL) override
    {
        notes[{y, m, d, 0, 0, 0}] = BstrToQString(text);
        return S_OK;
    }
    HRESULT DeleteDayNote(std::int16_t y, std::int16_t m, std::int16_t d, VARIANT_BOOL) override
    {
        // Erasing a day that has no note does nothing and also returns S_OK.
        notes.erase({y, m, d, 0, 0, 0});
        return S_OK;
    }
    HRESULT GetReminderTimes(std::int16_t, std::int16_t, std::int16_t, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h, std::int16_t mi,
                        std::int16_t s, VARIANT_BOOL* prompt, BSTR* text, VARIANT_BOOL* run, BSTR* program,
                        BSTR* parameters, std::int32_t* state) override
    {
        const auto found = reminders.find({y, m, d, h, mi, s});
        // All six parts must match, so one second off is a miss. The out parameters are then left
        // unwritten, unlike GetDayNote, which supplies a text either way.
        if (found == reminders.end()) return S_FALSE;
        *prompt = VARIANT_TRUE, *run = VARIANT_FALSE, *state = 0;
        *text = QStringToBstr(found->second);
        *program = QStringToBstr(QString());
        *parameters = QStringToBstr(QString());
        return S_OK;
    }
    HRESULT SetReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h, std::int16_t mi,
                        std::int16_t s, VARIANT_BOOL, BSTR text, VARIANT_BOOL, BSTR, BSTR, VARIANT_BOOL) override
    {
        // Only the text is kept, and a second call for the same moment replaces it. The flags,
        // program and parameters are dropped; GetReminder answers with fixed values for them.
        reminders[{y, m, d, h, mi, s}] = BstrToQString(text);
        return S_OK;
    }
    HRESULT DeleteReminder(std::int16_t y, std::int16_t m, std::int16_t d, std::int16_t h, std::int16_t mi,
                           std::int16_t s, VARIANT_BOOL) override
    {
        reminders.erase({y, m, d, h, mi, s});
        return S_OK;
    }
    HRESULT GoToDate(std::int16_t, std::int16_t, std::int16_t) override { return S_FALSE; }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKCalendar
                   ? static_cast<ITKCalendar*>(this)
                   : nullptr;
    }
};
