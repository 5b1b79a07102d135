#pragma once
// An ordered list of data sets, from index 0, holding a reference to each; its XML text form is
// "TovikDataCollection" with one "TovikData" element per set.
#include "plugin_api/tk_plugin.h"
#include "plugins/dispatch_list.h"

class CTKDataCollection : public DispatchListObject<ITKDataCollection, IID_ITKData> {
public:
    HRESULT ToXML(BSTR* xml) override;
    // S_FALSE, and the list unchanged, when the text does not parse or has another root; a failure to
    // create a set is passed on.
    HRESULT FromXML(BSTR xml) override;

protected:
    void* InterfaceFor(const IID& iid) override;
};
