/*
 * Provides COM objects whose state lies in public members that a test fills and reads directly.
 * Calls start at FakeRoot: GetObject lends out the menu, and GetUsers copies the user list into a
 * new collection, whose Item makes a new FakeBuddy at each call. Because of these copies, a later
 * change to the root's users does not reach a collection or user already handed out. The menu
 * holds one reference on the callback of each item it stores, and the root gives up one on its
 * menu when it is destroyed.
 */
#pragma once
// Small stand-ins for the program's root object and menu object, as the Reversi plug-in meets them:
// the menu records the items it is given, the root hands out the menu and snapshots of a list of
// users. Everything else of the root answers E_NOTIMPL.
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"
#include "reversi/com_text.h"

#include <vector>

struct FakeMenuItem {
    std::int32_t kind;
    QString anchor;
    // A plain pointer that stands for one counted reference. Copying the struct does not add
    // another, so only the entry in the menu's list may release it.
    IDispatch* callback;
    QString path;
    std::int32_t order;
    std::int32_t id;
};

class FakeMenu : public DispatchObject<ITKMenu> {
public:
    std::vector<FakeMenuItem> items;
    // When set, RemoveItem fails before it looks at the list: the item stays and its callback
    // keeps its reference.
    bool refuseRemoval = false;

    HRESULT AddItem(std::int32_t kind, BSTR anchor, IDispatch* callback, BSTR path, std::int32_t order,
                    std::int32_t* id) override
    {
        *id = -1;
        // Kind and path together identify an item, and the anchor and order play no part. Adding a
        // duplicate fails, but the caller still gets the id of the item already there, and no
        // second reference is taken.
        for (const FakeMenuItem& item : items)
            if (item.kind == kind && item.path == FromBstr(path)) {
                *id = item.id;
                return E_FAIL;
            }
        // The menu keeps the callback beyond this call and so needs its own reference, which
        // RemoveItem or the destructor gives back.
        callback->AddRef();
        *id = m_next++;
        items.push_back({kind, FromBstr(anchor), callback, FromBstr(path), order, *id});
        return S_OK;
    }
    HRESULT RemoveItem(std::int32_t kind, std::int32_t id, IDispatch* callback) override
    {
        if (refuseRemoval) return E_FAIL;
        // Kind, id and callback must all match. The callback is released while the entry still
        // exists, and the method returns at once because erase makes the iterator unusable.
        for (auto item = items.begin(); item != items.end(); ++item)
            if (item->kind == kind && item->id == id && item->callback == callback) {
                item->callback->Release();
                items.erase(item);
                return S_OK;
            }
        return E_FAIL;
    }
    // Gives the first item of the kind, or null. The pointer leads into items, so it must not be
    // used after an item is added or removed.
    const FakeMenuItem* Find(std::int32_t kind) const
    {
        for (const FakeMenuItem& item : items)
            if (item.kind == kind) return &item;
        return nullptr;
    }
    // The result is borrowed: QueryInterface adds a reference that is given back before returning.
    // The caller must not release it, nor use it once the item has left the menu.
    ITKMenuCallback* Callback(std::int32_t kind) const
    {
        const FakeMenuItem* item = Find(kind);
        void* callback = nullptr;
        if (item == nullptr || item->callback->QueryInterface(IID_ITKMenuCallback, &callback) != S_OK) return nullptr;
        static_cast<ITKMenuCallback*>(callback)->Release();  // the table keeps it alive
        return static_cast<ITKMenuCallback*>(callback);
    }

protected:
    ~FakeMenu() override
    {
        // Items that were never removed still hold their callbacks, so those references are given
        // back here.
        for (FakeMenuItem& item : items)
            item.callback->Release();
    }
    void* InterfaceFor(const IID& iid) override
    {
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKMenu;
        // The cast to the interface matters because the pointer travels on as void*, and the
        // receiver reads it as an interface pointer without any adjustment.
        return offered ? static_cast<ITKMenu*>(this) : nullptr;
    }

private:
    std::int32_t m_next = 40000;
};

struct FakeUser {
    QString memoName, hostName, loginName, group, memoGroup, ip, version;
};

class FakeBuddy : public DispatchObject<ITKBuddy> {
public:
    explicit FakeBuddy(FakeUser user) : m_user(std::move(user)) {}
    HRESULT GetMemoName(BSTR* t) override { return Give(t, m_user.memoName); }
    // This setter and the others report success and drop the value, so a getter goes on telling
    // what the user was created with.
    HRESULT SetMemoName(BSTR) override { return S_OK; }
    HRESULT GetUserName(BSTR* t) override { return Give(t, {}); }
    HRESULT SetUserName(BSTR) override { return S_OK; }
    HRESULT GetMemoGroup(BSTR* t) override { return Give(t, m_user.memoGroup); }
    HRESULT SetMemoGroup(BSTR) override { return S_OK; }
    HRESULT GetGroup(BSTR* t) override { return Give(t, m_user.group); }
    HRESULT SetGroup(BSTR) override { return S_OK; }
    HRESULT GetHostName(BSTR* t) override { return Give(t, m_user.hostName); }
    HRESULT SetHostName(BSTR) override { return S_OK; }
    HRESULT GetLoginName(BSTR* t) override { return Give(t, m_user.loginName); }
    HRESULT SetLoginName(BSTR) override { return S_OK; }
    HRESULT GetMAC(BSTR* t) override { return Give(t, {}); }
    HRESULT SetMAC(BSTR) override { return S_OK; }
    HRESULT GetPort(std::int32_t* port) override { return *port = 2425, S_OK; }
    HRESULT SetPort(std::int32_t) override { return S_OK; }
    HRESULT GetIPNumber(std::int32_t* address) override { return *address = 0, S_OK; }
    HRESULT SetIPNumber(std::int32_t) override { return S_OK; }
    HRESULT GetIP(BSTR* t) override { return Give(t, m_user.ip); }
    HRESULT SetIP(BSTR) override { return S_OK; }
    HRESULT GetPersonalText(BSTR* t) override { return Give(t, {}); }
    HRESULT SetPersonalText(BSTR) override { return S_OK; }
    HRESULT GetIcon(VARIANT_BOOL, std::uintptr_t* icon) override { return *icon = 0, S_OK; }
    HRESULT GetVersion(BSTR* t) override { return Give(t, m_user.version); }
    HRESULT SetVersion(BSTR) override { return S_OK; }
    HRESULT SetIcon(VARIANT_BOOL, std::int32_t) override { return S_OK; }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKBuddy;
        return offered ? static_cast<ITKBuddy*>(this) : nullptr;
    }

private:
    // Each call makes a new string, which by the COM convention belongs to the caller, who has to
    // free it.
    static HRESULT Give(BSTR* out, const QString& text) { return *out = NewBstr(text), S_OK; }
    FakeUser m_user;
};

class FakeBuddyCollection : public DispatchObject<ITKBuddyCollection> {
public:
    explicit FakeBuddyCollection(const std::vector<FakeUser>& users) : m_users(users) {}
    HRESULT Item(std::int32_t index, IDispatch** buddy) override
    {
        // Indexes run from 0 to the count less one. Outside that range the call fails and the out
        // pointer is not written.
        if (index < 0 || index >= std::int32_t(m_users.size())) return E_FAIL;
        *buddy = new FakeBuddy(m_users[std::size_t(index)]);
        return S_OK;
    }
    HRESULT GetCount(std::int32_t* count) override { return *count = std::int32_t(m_users.size()), S_OK; }
    HRESULT Add(IDispatch*) override { return E_NOTIMPL; }
    HRESULT Remove(std::int32_t) override { return E_NOTIMPL; }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKBuddyCollection;
        return offered ? static_cast<ITKBuddyCollection*>(this) : nullptr;
    }

private:
    std::vector<FakeUser> m_users;
};

class FakeRoot : public DispatchObject<ITKRoot> {
public:
    // Null: "Tovik.Menu" cannot be made, as in a program without menus.
    FakeMenu* menu = nullptr;
    std::vector<FakeUser> users;
    // The address GetMyInfo tells; empty: it tells nothing.
    QString myIp;

    HRESULT GetObject(BSTR name, IDispatch** object) override
    {
        // An unknown name succeeds without writing the out pointer. A caller has to set it to null
        // beforehand and check it afterwards, as the result alone does not tell whether an object
        // came.
        if (FromBstr(name) != u"Tovik.Menu") return S_OK;
        if (menu == nullptr) return E_FAIL;
        // This reference is for the caller. The root keeps its own.
        menu->AddRef();
        *object = menu;
        return S_OK;
    }
    HRESULT GetUsers(IDispatch** answer) override
    {
        *answer = new FakeBuddyCollection(users);
        return S_OK;
    }
    HRESULT GetUser(BSTR ip, IDispatch** user) override
    {
        *user = nullptr;
        for (const FakeUser& known : users)
            if (known.ip == FromBstr(ip)) {
                *user = new FakeBuddy(known);
                return S_OK;
            }
        // S_FALSE is a success code, so a SUCCEEDED check lets it through. The null pointer set at
        // the start is what shows that no user has the address.
        return S_FALSE;
    }
    HRESULT GetVersion(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetUsersOfGroup(BSTR, VARIANT_BOOL, IDispatch**) override { return E_NOTIMPL; }
    HRESULT GetConfigData(IDispatch**) override { return E_NOTIMPL; }
    HRESULT GetDataPath(BSTR*) override { return E_NOTIMPL; }
    HRESULT SendMsg(BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT SelectUsers(BSTR, BSTR, BSTR, std::int32_t, VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }
    HRESULT OpenChat(BSTR) override { return E_NOTIMPL; }
    HRESULT RefreshUsers() override { return E_NOTIMPL; }
    HRESULT GetMainWnd(std::uintptr_t*) override { return E_NOTIMPL; }
    HRESULT GetMyInfo(BSTR* name, BSTR* host, BSTR* ip, BSTR* mac, std::int32_t* port) override
    {
        // On this path none of the out parameters is written. Otherwise all five are, and the four
        // strings are the caller's to free.
        if (myIp.isEmpty()) return E_NOTIMPL;
        *name = NewBstr(QStringLiteral(u"我")), *host = NewBstr(QStringLiteral(u"host-a"));
        *ip = NewBstr(myIp), *mac = NewBstr(QStringLiteral(u"000000000001"));
        *port = 30985;
        return S_OK;
    }

protected:
    ~FakeRoot() override
    {
        // Setting menu hands the root one reference, which ends here. A test that wants to use the
        // menu after the root is gone needs a reference of its own.
        if (menu != nullptr) menu->Release();
    }
    void* InterfaceFor(const IID& iid) override
    {
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKRoot;
        return offered ? static_cast<ITKRoot*>(this) : nullptr;
    }
};
