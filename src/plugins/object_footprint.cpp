#include "plugins/object_footprint.h"

#include "platform/com_ptr.h"
#include "plugin_api/tk_object_model.h"

#include <functional>

namespace {

// What one value costs besides the objects it points at.
constexpr std::size_t kValueBytes = sizeof(VARIANT);
constexpr std::size_t kObjectBytes = 64;

std::size_t TextBytes(BSTR text)
{
    return SysStringByteLen(text);
}

// The object's own bytes, and each object it holds given to visit.
std::size_t OwnBytes(IUnknown* object, const std::function<void(IUnknown*)>& visit)
{
    std::size_t bytes = kObjectBytes;
    if (ComPtr<ITKData> data; SUCCEEDED(object->QueryInterface(IID_ITKData, data.OutVoid()))) {
        std::int32_t count = 0;
        data->GetCount(&count);
        for (std::int32_t i = 0; i < count; ++i) {
            BSTR key = nullptr;
            VARIANT value;
            VariantInit(&value);
            if (data->GetItemAt(i, &key, &value) != S_OK) continue;
            bytes += TextBytes(key) + kValueBytes;
            if (value.vt == VT_BSTR) bytes += TextBytes(value.bstrVal);
            if (value.vt == (VT_ARRAY | VT_UI1) && value.parray != nullptr)
                bytes += value.parray->rgsabound[0].cElements;
            if (value.vt == VT_DISPATCH && value.pdispVal != nullptr) visit(value.pdispVal);
            SysFreeString(key);
            VariantClear(&value);
        }
    } else if (ComPtr<ITKDataCollection> sets;
               SUCCEEDED(object->QueryInterface(IID_ITKDataCollection, sets.OutVoid()))) {
        std::int32_t count = 0;
        sets->GetCount(&count);
        for (std::int32_t i = 0; i < count; ++i) {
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
        if (!next || !counted.insert(ObjectIdentity(next.Get())).second) continue;
        bytes +=
            OwnBytes(next.Get(), [&](IUnknown* held) { waiting.push_back(ComPtr<IUnknown>::Share(held)); });
    }
    return bytes;
}

bool ObjectHolds(IUnknown* object, IUnknown* target)
{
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
        OwnBytes(next.Get(), [&](IUnknown* held) { waiting.push_back(ComPtr<IUnknown>::Share(held)); });
    }
    return false;
}
