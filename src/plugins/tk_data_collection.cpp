#include "plugins/tk_data_collection.h"

#include "common/xml_document.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/tk_data_xml.h"

namespace {

constexpr char kCollectionRoot[] = "TovikDataCollection";
constexpr char kSetElement[] = "TovikData";

}  // namespace

CTKDataCollection::~CTKDataCollection()
{
    Clear();
}

void* CTKDataCollection::InterfaceFor(const IID& iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKDataCollection) {
        return static_cast<ITKDataCollection*>(this);
    }
    return nullptr;
}

void CTKDataCollection::Clear()
{
    auto sets = std::move(m_sets);
    m_sets.clear();
    for (IDispatch* set : sets) {
        if (set != nullptr) set->Release();
    }
}

HRESULT CTKDataCollection::Item(std::int32_t index, IDispatch** data)
{
    if (data == nullptr) return E_INVALIDARG;
    *data = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_sets.size()) return E_FAIL;
    IDispatch* set = m_sets[static_cast<size_t>(index)];
    if (set == nullptr) return E_NOINTERFACE;
    return set->QueryInterface(IID_ITKData, reinterpret_cast<void**>(data));
}

HRESULT CTKDataCollection::GetCount(std::int32_t* count)
{
    if (count == nullptr) return E_INVALIDARG;
    *count = static_cast<std::int32_t>(m_sets.size());
    return S_OK;
}

HRESULT CTKDataCollection::Add(IDispatch* data)
{
    if (data != nullptr) data->AddRef();
    m_sets.push_back(data);
    return S_OK;
}

HRESULT CTKDataCollection::Remove(std::int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_sets.size()) return E_FAIL;
    IDispatch* gone = m_sets[static_cast<size_t>(index)];
    m_sets.erase(m_sets.begin() + index);
    if (gone != nullptr) gone->Release();
    return S_OK;
}

HRESULT CTKDataCollection::ToXML(BSTR* xml)
{
    if (xml == nullptr) return E_INVALIDARG;
    CXmlDocument document;
    document.SetDoc(kDataXmlDeclaration);
    document.AddElem(kCollectionRoot);
    document.IntoElem();
    for (IDispatch* entry : m_sets) {
        document.AddElem(kSetElement);
        ComPtr<ITKData> set;
        if (entry != nullptr && SUCCEEDED(entry->QueryInterface(IID_ITKData, set.OutVoid())) && set) {
            document.IntoElem();
            WriteDataItems(document, *set.Get());
            document.OutOfElem();
        }
    }
    document.OutOfElem();
    *xml = GbkToBstr(document.GetDoc());
    return S_OK;
}

HRESULT CTKDataCollection::FromXML(BSTR xml)
{
    CXmlDocument document;
    if (!document.SetDocText(BstrToGbk(xml)) || !document.FindElem(kCollectionRoot)) return S_FALSE;
    Clear();
    document.IntoElem();
    while (document.FindElem(kSetElement)) {
        ComPtr<ITKData> set;
        HRESULT hr = CoCreateInstance(CLSID_TKData, nullptr, CLSCTX_ALL, IID_ITKData, set.OutVoid());
        if (hr == E_NOINTERFACE) continue;
        if (FAILED(hr)) return hr;
        ReadDataItems(document, *set.Get());
        Add(set.Get());
    }
    document.OutOfElem();
    return S_OK;
}
