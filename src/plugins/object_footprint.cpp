/*
 * Measures a graph of COM objects by asking each one which known interface it offers and reading
 * its content through that. One routine sums an object's own bytes and passes the objects it holds
 * to a callback; the byte count and the containment search both drive it from a worklist instead
 * of recursing, so deep nesting costs heap rather than stack. The worklist holds references, which
 * keep an object alive until its turn comes.
 */
#include "plugins/object_footprint.h"

#include "platform/com_ptr.h"
#include "plugin_api/tk_object_model.h"

#include <functional>

namespace {

// What an entry of a collection and an object itself cost, allocator overhead included.
constexpr std::size_t kValueBytes = sizeof(VARIANT);
constexpr std::size_t kObjectBytes = 192;

// Length in bytes without the terminator, and 0 for a null text; two UTF-16 characters give 4.
std::size_t TextBytes(BSTR text)
{
    return SysStringByteLen(text);
}

// The object's own bytes, and each object it holds given to visit.
std::size_t OwnBytes(IUnknown* object, const std::function<void(IUnknown*)>& visit)
{
    std::size_t bytes = kObjectBytes;
    // The first interface that answers decides how the object is read; an object that offers none
    // of the four costs just the fixed share.
    if (ComPtr<ITKData> data; SUCCEEDED(object->QueryInterface(IID_ITKData, data.OutVoid()))) {
        std::int32_t count = 0;
        data->GetCount(&count);
        for (std::int32_t i = 0; i < count; ++i) {
            BSTR key = nullptr;
            VARIANT value;
            VariantInit(&value);
            if (data->GetItemAt(i, &key, &value) != S_OK) continue;
            std::size_t valueBytes = 0;
            if (value.vt == VT_BSTR) valueBytes = TextBytes(value.bstrVal);
            // The elements are single bytes, so the count of the first dimension is already a byte
            // length. Fixed-size values such as VT_I4 leave valueBytes at 0.
            if (value.vt == (VT_ARRAY | VT_UI1) && value.parray != nullptr)
                valueBytes = value.parray->rgsabound[0].cElements;
            bytes += DataItemBytes(TextBytes(key), valueBytes);
            // Visited before VariantClear gives up the item's reference; the callbacks below take
            // one of their own.
            if (value.vt == VT_DISPATCH && value.pdispVal != nullptr) visit(value.pdispVal);
            SysFreeString(key);
            VariantClear(&value);
        }
    } else if (ComPtr<ITKDataCollection> sets;
               SUCCEEDED(object->QueryInterface(IID_ITKDataCollection, sets.OutVoid()))) {
        std::int32_t count = 0;
        sets->GetCount(&count);
        for (std::int32_t i = 0; i < count; ++i) {
            // A null or unreadable entry still takes up its slot.
            bytes += kValueBytes;
            ComPtr<IDispatch> set;
            if (SUCCEEDED(sets->Item(i, set.Out())) && set) visit(set.Get());
        }
    } else if (ComPtr<ITKBuddyCollection> buddies;
               SUCCEEDED(object->QueryInterface(IID_ITKBuddyCollection, buddies.OutVoid()))) {
        std::int32_t count = 0;
        buddies->GetCount(&count);
        for (std::int32_t i = 0; i < count; ++i) {
            bytes += kValueBytes;
            ComPtr<IDispatch> buddy;
            if (SUCCEEDED(buddies->Item(i, buddy.Out())) && buddy) visit(buddy.Get());
        }
    } else if (ComPtr<ITKBuddy> buddy; SUCCEEDED(object->QueryInterface(IID_ITKBuddy, buddy.OutVoid()))) {
        for (auto getter :
             {&ITKBuddy::GetMemoName, &ITKBuddy::GetUserName, &ITKBuddy::GetMemoGroup, &ITKBuddy::GetGroup,
              &ITKBuddy::GetHostName, &ITKBuddy::GetLoginName, &ITKBuddy::GetMAC, &ITKBuddy::GetIP,
              &ITKBuddy::GetPersonalText, &ITKBuddy::GetVersion}) {
            BSTR text = nullptr;
            if (SUCCEEDED(((*buddy.Get()).*getter)(&text))) bytes += TextBytes(text);
            SysFreeString(text);
        }
    }
    return bytes;
}

}  // namespace

std::size_t DataItemBytes(std::size_t keyBytes, std::size_t valueBytes)
{
    // The item's slot with its value, and its index entry, each with the key and the allocator's share.
    constexpr std::size_t kItemBytes = 160;
    // A 6-byte key with a 10-byte text value gives 160 + 6 + 10 = 176.
    return kItemBytes + keyBytes + valueBytes;
}

// COM requires queries for IUnknown on one object to give the same pointer, while its other
// interface pointers may differ. An object that fails the query stands for itself.
IUnknown* ObjectIdentity(IUnknown* object)
{
    if (object == nullptr) return nullptr;
    ComPtr<IUnknown> identity;
    if (FAILED(object->QueryInterface(IID_IUnknown, identity.OutVoid()))) return object;
    return identity.Get();  // the object keeps living: the caller holds it
}

std::size_t ObjectFootprint(IUnknown* object, std::unordered_set<IUnknown*>& counted)
{
    std::size_t bytes = 0;
    std::vector<ComPtr<IUnknown>> waiting{ComPtr<IUnknown>::Share(object)};
    while (!waiting.empty()) {
        ComPtr<IUnknown> next = std::move(waiting.back());
        waiting.pop_back();
        // An object met before adds nothing and is not opened again. If A holds B twice and B
        // holds A, each is summed once and the two later meetings are skipped.
        if (!next || !counted.insert(ObjectIdentity(next.Get())).second) continue;
        bytes +=
            OwnBytes(next.Get(), [&](IUnknown* held) { waiting.push_back(ComPtr<IUnknown>::Share(held)); });
    }
    return bytes;
}

bool ObjectHolds(IUnknown* object, IUnknown* target)
{
    // A null target is not found, because null entries are skipped before the comparison.
    const IUnknown* wanted = ObjectIdentity(target);
    std::unordered_set<IUnknown*> seen;
    std::vector<ComPtr<IUnknown>> waiting{ComPtr<IUnknown>::Share(object)};
    while (!waiting.empty()) {
        ComPtr<IUnknown> next = std::move(waiting.back());
        waiting.pop_back();
        if (!next) continue;
        IUnknown* identity = ObjectIdentity(next.Get());
        if (identity == wanted) return true;
        if (!seen.insert(identity).second) continue;
        // Called for its visits alone; the byte total is dropped.
        OwnBytes(next.Get(), [&](IUnknown* held) { waiting.push_back(ComPtr<IUnknown>::Share(held)); });
    }
    return false;
}
