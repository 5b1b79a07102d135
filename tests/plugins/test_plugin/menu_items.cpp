/*
 * Adds one test item to each kind of plug-in menu and logs every command that comes back, with the
 * selection written out as text. AddTestMenuItems stores the log function, the menu object and one
 * shared callback in globals, and RemoveTestMenuItems uses them to undo it all. The log function
 * must be set before a command can arrive, since the callback calls it unchecked.
 */
#include "menu_items.h"

#include "plugin_texts.h"
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_object_model.h"

#include <vector>

namespace {

void (*g_log)(const std::string&) = nullptr;

// A null BSTR has length 0 and gives an empty string.
std::string Utf8(BSTR text)
{
    std::string out;
    for (std::uint32_t i = 0; i < SysStringLen(text); ++i) {
        const char32_t c = text[i];  // the tests' texts stay in the basic plane
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits: U+6587 becomes E6 96 87.
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}


std::string DescribeSet(IDispatch* object)
{
    ITKData* data = nullptr;
    // Null or an object that is not a data set gives "{?}". A successful query adds a reference,
    // which is released at the end.
    if (object == nullptr || object->QueryInterface(IID_ITKData, reinterpret_cast<void**>(&data)) != S_OK) return "{?}";
    std::int32_t count = 0;
    data->GetCount(&count);
    std::string out = "{";
    for (std::int32_t i = 0; i < count; ++i) {
        BSTR key = nullptr;
        VARIANT value;
        VariantInit(&value);
        data->GetItemAt(i, &key, &value);
        // Text is shown as it is and any other type through its 32-bit integer member, as in
        // "{a=1,b=x}".
        out += (i > 0 ? "," : "") + Utf8(key) + "=" +
               (value.vt == VT_BSTR ? Utf8(value.bstrVal) : std::to_string(value.lVal));
        SysFreeString(key);
        VariantClear(&value);
    }
    data->Release();
    return out + "}";
}

// A set alone, or each set of a collection; "-" for an empty selection.
std::string DescribeSelection(const VARIANT& selection)
{
    if (selection.vt != VT_DISPATCH || selection.pdispVal == nullptr) return "-";
    ITKDataCollection* collection = nullptr;
    // An object that is not a collection is taken to be a single set and shown without the square
    // brackets.
    if (selection.pdispVal->QueryInterface(IID_ITKDataCollection, reinterpret_cast<void**>(&collection)) != S_OK)
        return DescribeSet(selection.pdispVal);
    std::int32_t count = 0;
    collection->GetCount(&count);
    std::string out = "[";
    for (std::int32_t i = 0; i < count; ++i) {
        // Starting from null means an item that is not delivered shows as "{?}" and is not
        // released.
        IDispatch* set = nullptr;
        collection->Item(i, &set);
        out += DescribeSet(set);
        if (set != nullptr) set->Release();
    }
    collection->Release();
    return out + "]";
}

class MenuCallback : public DispatchObject<ITKMenuCallback> {
public:
    explicit MenuCallback(std::string tag) : m_tag(std::move(tag)) {}
    HRESULT OnCommand(std::int32_t kind, std::int32_t id, VARIANT selection) override
    {
        g_log(m_tag + " menu " + std::to_string(kind) + " " + std::to_string(id) + " " +
                DescribeSelection(selection));
        return S_OK;
    }
    HRESULT OnUpdate(std::int32_t, std::int32_t, VARIANT, BSTR*, std::int32_t* state) override
    {
        *state = 0;
        return S_OK;
    }

protected:
    void* InterfaceFor(const IID& iid) override
    {
        // One pointer answers for all three interfaces, and any other ID gets null.
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKMenuCallback;
        return offered ? static_cast<ITKMenuCallback*>(this) : nullptr;
    }

private:
    std::string m_tag;
};

// Removal needs both the kind and the id that AddItem gave, so they are kept as a pair.
struct Added {
    std::int32_t kind, id;
};
ITKMenu* g_menu = nullptr;
MenuCallback* g_callback = nullptr;
std::vector<Added> g_added;

}  // namespace

void AddTestMenuItems(const std::string& tag, void (*log)(const std::string& line))
{
    g_log = log;
    // A second call while the items are in place changes only the log function and adds nothing.
    if (g_menu != nullptr ||
        CoCreateInstance(CLSID_TKMenu, nullptr, CLSCTX_ALL, IID_ITKMenu, reinterpret_cast<void**>(&g_menu)) != S_OK) {
        return;
    }
    g_callback = new MenuCallback(tag);
    for (std::int32_t kind = TK_MenuTray; kind <= TK_MenuGroupPlugins; ++kind) {
        BSTR anchor = Wide("");
        BSTR path = Wide("Test item " + std::to_string(kind));
        std::int32_t id = -1;
        // A kind that refuses the item is left out, so the number logged below counts only the
        // items really added.
        if (g_menu->AddItem(kind, anchor, g_callback, path, 0, &id) == S_OK) g_added.push_back({kind, id});
        SysFreeString(path);
        SysFreeString(anchor);
    }
    g_log(tag + " menu items " + std::to_string(g_added.size()));
}

void RemoveTestMenuItems()
{
    if (g_menu == nullptr) return;
    // The items go first, while the menu and the callback passed to RemoveItem are still held.
    // Clearing the pointers afterwards makes a second call do nothing and lets the items be added
    // again.
    for (const Added& item : g_added) g_menu->RemoveItem(item.kind, item.id, g_callback);
    g_added.clear();
    g_callback->Release();
    g_callback = nullptr;
    g_menu->Release();
    g_menu = nullptr;
}
