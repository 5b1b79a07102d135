/*
 * Enters one class factory for each of the two buddy classes in the class table.
 */
#include "plugins/tk_buddy_classes.h"

#include "platform/com_class_table.h"
#include "platform/com_ptr.h"
#include "plugin_api/tk_com_class_factory.h"
#include "plugins/tk_buddy.h"
#include "plugins/tk_buddy_collection.h"

void RegisterBuddyClasses()
{
    // The temporary ComPtr lasts until the statement ends, so the factory is held throughout the
    // call.
    RegisterClassObject(CLSID_TKBuddy, ComPtr<ComClassFactory<CTKBuddy>>::Adopt(new ComClassFactory<CTKBuddy>).Get());
    RegisterClassObject(
        CLSID_TKBuddyCollection,
        ComPtr<ComClassFactory<CTKBuddyCollection>>::Adopt(new ComClassFactory<CTKBuddyCollection>).Get());
}
