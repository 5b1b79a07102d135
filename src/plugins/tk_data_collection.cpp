/*
 * Turns a list of data sets into XML text and back. The frame of root and set elements is handled
 * here, while WriteDataItems and ReadDataItems deal with the items inside a set at the document's
 * current position, so each step into an element must be matched by a step out before the next
 * set.
 */
#include "plugins/tk_data_collection.h"

#include "common/xml_document.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/tk_data_xml.h"

namespace {

constexpr char kCollectionRoot[] = "TovikDataCollection";
constexpr char kSetElement[] = "TovikData";

}  // namespace

void* CTKDataCollection::InterfaceFor(const IID& iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKDataCollection) {
        return static_cast<ITKDataCollection*>(this);
    }
    return nullptr;
}

HRESULT CTKDataCollection::ToXML(BSTR* xml)
{
    if (xml == nullptr) return E_INVALIDARG;
    CXmlDocument document;
    document.SetDoc(kDataXmlDeclaration);
    document.AddElem(kCollectionRoot);
    document.IntoElem();
    for (IDispatch* entry : m_entries.Entries()) {
        // Added before the entry is queried: an entry that is no data set still leaves an empty
        // element, which FromXML reads back as an empty set.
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
    m_entries.Clear();
    document.IntoElem();
    while (document.FindElem(kSetElement)) {
        ComPtr<ITKData> set;
        HRESULT hr = CoCreateInstance(CLSID_TKData, nullptr, CLSCTX_ALL, IID_ITKData, set.OutVoid());
        if (hr == E_NOINTERFACE) continue;
        if (FAILED(hr)) return hr;
        // Unlike WriteDataItems, this enters and leaves the set's element itself, so there is no
        // IntoElem here.
        ReadDataItems(document, *set.Get());
        Add(set.Get());
    }
    document.OutOfElem();
    return S_OK;
}
