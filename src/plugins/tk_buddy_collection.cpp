/*
 * Answers the collection's three interface ids with one pointer, others with null.
 */
#include "plugins/tk_buddy_collection.h"

void* CTKBuddyCollection::InterfaceFor(const IID& iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKBuddyCollection) {
        return static_cast<ITKBuddyCollection*>(this);
    }
    return nullptr;
}
