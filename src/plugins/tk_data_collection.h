#pragma once
// An ordered list of data sets, from index 0, holding a reference to each; its XML text form is
// "TovikDataCollection" with one "TovikData" element per set.
#include "plugin_api/tk_com_object.h"
#include "plugin_api/tk_plugin.h"

#include <vector>

class CTKDataCollection : public DispatchObject<ITKDataCollection> {
public:
    CTKDataCollection() = default;

    // E_FAIL when index is outside the list.
    HRESULT Item(std::int32_t index, IDispatch** data) override;
    HRESULT GetCount(std::int32_t* count) override;
    // A null set is kept as a null entry.
    HRESULT Add(IDispatch* data) override;
    HRESULT Remove(std::int32_t index) override;
    HRESULT ToXML(BSTR* xml) override;
    // S_FALSE, and the list unchanged, when the text does not parse or has another root; a failure to
    // create a set is passed on.
    HRESULT FromXML(BSTR xml) override;

protected:
    ~CTKDataCollection() override;
    void* InterfaceFor(const IID& iid) override;

private:
    void Clear();

    std::vector<IDispatch*> m_sets;
};
