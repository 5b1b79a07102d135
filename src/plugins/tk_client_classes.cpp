/*
 * Enters a class factory each for the client objects and the tools in the class table.
 */
#include "plugins/tk_client_classes.h"

#include "platform/com_class_table.h"
#include "platform/com_ptr.h"
#include "plugin_api/tk_com_class_factory.h"
#include "plugins/tk_client_objects.h"
#include "plugins/tk_tools.h"

void RegisterClientClasses()
{
    // The ComPtr holds the factory until the whole statement is done, so it outlives the call.
    RegisterClassObject(
        CLSID_TKClientObjects,
        ComPtr<ComClassFactory<CTKClientObjects>>::Adopt(new ComClassFactory<CTKClientObjects>).Get());
    RegisterClassObject(CLSID_TKTools,
                        ComPtr<ComClassFactory<CTKTools>>::Adopt(new ComClassFactory<CTKTools>).Get());
}
