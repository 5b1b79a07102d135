#pragma once
// An ordered list of buddy snapshots, from index 0, holding a reference to each.
#include "plugin_api/tk_object_model.h"
#include "plugins/dispatch_list.h"

class CTKBuddyCollection : public DispatchListObject<ITKBuddyCollection, IID_ITKBuddy> {
protected:
    void* InterfaceFor(const IID& iid) override;
};
