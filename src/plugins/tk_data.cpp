/*
 * Stores the values as VARIANTs in a vector that keeps their order, with a hash map from each key
 * to its position in that vector. Setters build a VARIANT that owns its content and pass it to
 * Put; getters look it up with Find and hand out copies or new references. The vector and the map
 * must change together, which Put, Clear and RemoveItem see to. There is no lock here, so callers
 * must not change a set while another thread uses it.
 */
#include "plugins/tk_data.h"

#include "platform/com_text.h"
#include "plugins/tk_data_xml.h"

#include <algorithm>
#include <cstring>

namespace {

// Sets the type only; the caller fills the matching value member before the VARIANT goes to Put.
VARIANT EmptyOf(VARTYPE type)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    return v;
}

}  // namespace

CTKData::~CTKData()
{
    // A VARIANT has no destructor, so the texts, arrays and object references must be freed
    // explicitly.
    Clear();
}

void* CTKData::InterfaceFor(const IID& iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKData) return static_cast<ITKData*>(this);
    return nullptr;
}

void CTKData::Put(const std::string& key, VARIANT value)
{
    auto found = m_index.find(key);
    if (found != m_index.end()) {
        // The old content is freed before it is overwritten; the key keeps its place in the order.
        VariantClear(&m_items[found->second].second);
        m_items[found->second].second = value;
        return;
    }
    // The size before the append is the new item's position: the first key gets 0, the next 1.
    m_index.emplace(key, m_items.size());
    m_items.emplace_back(key, value);
}

const VARIANT* CTKData::Find(const std::string& key) const
{
    auto found = m_index.find(key);
    // The pointer leads into the vector, so it holds only until the set is next changed.
    return found == m_index.end() ? nullptr : &m_items[found->second].second;
}

void CTKData::Clear()
{
    // Objects released here may reach back into this set: empty it first.
    auto items = std::move(m_items);
    m_items.clear();
    m_index.clear();
    for (auto& item : items)
        VariantClear(&item.second);
}

HRESULT CTKData::SetLong(BSTR key, std::int32_t value)
{
    VARIANT v = EmptyOf(VT_I4);
    v.lVal = value;
    Put(BstrToGbk(key), v);
    return S_OK;
}

HRESULT CTKData::GetLong(BSTR key, std::int32_t* value)
{
    if (value == nullptr) return E_INVALIDARG;
    const VARIANT* v = Find(BstrToGbk(key));
    // Types must match exactly, with no conversion: a key set as a double gives S_FALSE here and
    // leaves the target untouched.
    if (v == nullptr || v->vt != VT_I4) return S_FALSE;
    *value = v->lVal;
    return S_OK;
}

HRESULT CTKData::SetString(BSTR key, BSTR value)
{
    VARIANT v = EmptyOf(VT_BSTR);
    // Copying by length keeps embedded null characters, and a null text is stored as an empty one.
    v.bstrVal = SysAllocStringLen(value, SysStringLen(value));
    // Leaving before Put keeps the key's earlier value when memory runs out.
    if (v.bstrVal == nullptr) return E_OUTOFMEMORY;
    Put(BstrToGbk(key), v);
    return S_OK;
}

HRESULT CTKData::GetString(BSTR key, BSTR* value)
{
    if (value == nullptr) return E_INVALIDARG;
    const VARIANT* v = Find(BstrToGbk(key));
    // A missing key still yields an empty text for the caller to free, whereas a value of another
    // type leaves the target as it was.
    if (v == nullptr) {
        *value = SysAllocStringLen(nullptr, 0);
        return S_FALSE;
    }
    if (v->vt != VT_BSTR) return S_FALSE;
    *value = SysAllocStringLen(v->bstrVal, SysStringLen(v->bstrVal));
    return S_OK;
}

HRESULT CTKData::SetDouble(BSTR key, double value)
{
    VARIANT v = EmptyOf(VT_R8);
    v.dblVal = value;
    Put(BstrToGbk(key), v);
    return S_OK;
}

HRESULT CTKData::GetDouble(BSTR key, double* value)
{
    if (value == nullptr) return E_INVALIDARG;
    const VARIANT* v = Find(BstrToGbk(key));
    if (v == nullptr || v->vt != VT_R8) return S_FALSE;
    *value = v->dblVal;
    return S_OK;
}

HRESULT CTKData::SetBytes(BSTR key, std::uint8_t* data, std::int32_t length)
{
    if (length > 0 && data == nullptr) return E_INVALIDARG;
    VARIANT v = EmptyOf(VT_ARRAY | VT_UI1);
    if (length >= 0) {
        v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(length));
        if (v.parray == nullptr) return E_OUTOFMEMORY;
        if (length > 0) std::memcpy(v.parray->pvData, data, static_cast<size_t>(length));
    }
    Put(BstrToGbk(key), v);
    return S_OK;
}

const SAFEARRAY* CTKData::FindBytes(BSTR key) const
{
    const VARIANT* v = Find(BstrToGbk(key));
    // The array still belongs to the set; callers here only read it and do not destroy it.
    return v == nullptr || v->vt != (VT_ARRAY | VT_UI1) ? nullptr : v->parray;
}

HRESULT CTKData::GetBytesLength(BSTR key, std::int32_t* length)
{
    if (length == nullptr) return E_INVALIDARG;
    const SAFEARRAY* array = FindBytes(key);
    *length = array == nullptr ? 0 : static_cast<std::int32_t>(array->rgsabound[0].cElements);
    return array == nullptr ? S_FALSE : S_OK;
}

HRESULT CTKData::GetBytes(BSTR key, std::uint8_t* buffer, std::int32_t size)
{
    const SAFEARRAY* array = FindBytes(key);
    if (array == nullptr) return S_FALSE;
    // With 4 bytes stored, a size of 10 copies 4, a size of 2 copies 2, and a negative size copies
    // none yet returns S_OK.
    const size_t count =
        std::min<size_t>(size < 0 ? 0 : static_cast<size_t>(size), array->rgsabound[0].cElements);
    if (count > 0 && buffer == nullptr) return E_INVALIDARG;
    if (count > 0) std::memcpy(buffer, array->pvData, count);
    return S_OK;
}

HRESULT CTKData::SetObjectValue(BSTR key, IDispatch* object)
{
    VARIANT v = EmptyOf(VT_DISPATCH);
    v.pdispVal = object;
    // This reference belongs to the stored VARIANT and is given back when VariantClear frees it. A
    // null object is stored too: the key then counts as an item, but reading it gives S_FALSE.
    if (object != nullptr) object->AddRef();
    Put(BstrToGbk(key), v);
    return S_OK;
}

HRESULT CTKData::GetObjectAs(BSTR key, const IID& iid, IDispatch** object)
{
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    const VARIANT* v = Find(BstrToGbk(key));
    if (v == nullptr || v->vt != VT_DISPATCH || v->pdispVal == nullptr) return S_FALSE;
    // QueryInterface adds the reference that the caller must release; an object without the wanted
    // interface passes its own error on.
    HRESULT hr = v->pdispVal->QueryInterface(iid, reinterpret_cast<void**>(object));
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CTKData::SetData(BSTR key, IDispatch* data)
{
    return SetObjectValue(key, data);
}
HRESULT CTKData::GetData(BSTR key, IDispatch** data)
{
    return GetObjectAs(key, IID_ITKData, data);
}
HRESULT CTKData::SetObject(BSTR key, IDispatch* object)
{
    return SetObjectValue(key, object);
}
HRESULT CTKData::GetObject(BSTR key, IDispatch** object)
{
    return GetObjectAs(key, IID_ITKData, object);
}
HRESULT CTKData::SetCollection(BSTR key, IDispatch* collection)
{
    return SetObjectValue(key, collection);
}
HRESULT CTKData::GetCollection(BSTR key, IDispatch** collection)
{
    return GetObjectAs(key, IID_ITKDataCollection, collection);
}

HRESULT CTKData::ToXML(BSTR* xml)
{
    if (xml == nullptr) return E_INVALIDARG;
    *xml = GbkToBstr(DataSetToXml(*this));
    return S_OK;
}

HRESULT CTKData::FromXML(BSTR xml)
{
    return DataSetFromXml(BstrToGbk(xml), *this) ? S_OK : S_FALSE;
}

HRESULT CTKData::GetCount(std::int32_t* count)
{
    if (count == nullptr) return E_INVALIDARG;
    *count = static_cast<std::int32_t>(m_items.size());
    return S_OK;
}

HRESULT CTKData::GetItemAt(std::int32_t index, BSTR* key, VARIANT* value)
{
    if (key == nullptr || value == nullptr) return E_INVALIDARG;
    if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return S_FALSE;
    const auto& item = m_items[static_cast<size_t>(index)];
    VariantInit(value);
    // The caller gets its own copy of texts and bytes and its own reference to an object, to be
    // freed with VariantClear. The key is written only after this succeeded, so a failure leaves
    // no text to free.
    HRESULT hr = VariantCopy(value, &item.second);
    if (FAILED(hr)) return hr;
    *key = GbkToBstr(item.first);
    return S_OK;
}

HRESULT CTKData::RemoveItem(BSTR key, VARIANT_BOOL* removed)
{
    auto found = m_index.find(BstrToGbk(key));
    if (removed != nullptr) *removed = found == m_index.end() ? VARIANT_FALSE : VARIANT_TRUE;
    // An absent key is no error; only the removed flag tells the difference.
    if (found == m_index.end()) return S_OK;
    const size_t at = found->second;
    // The value is taken out first and freed last, because releasing an object may call back into
    // this set, which must be consistent by then.
    VARIANT gone = m_items[at].second;
    m_index.erase(found);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(at));
    // Items behind the gap have moved down by one: after removing position 1 of 0, 1, 2, the key
    // that pointed to 2 must point to 1. This makes each removal walk the whole map.
    for (auto& entry : m_index) {
        if (entry.second > at) --entry.second;
    }
    VariantClear(&gone);
    return S_OK;
}
