/*
 * Registers a factory under each of the two data class IDs, so that code which creates a data set
 * or a collection by its class ID gets the classes of this program.
 */
#include "plugins/tk_data_classes.h"

#include "platform/com_class_table.h"
#include "platform/com_ptr.h"
#include "plugin_api/tk_com_class_factory.h"
#include "plugins/tk_data.h"
#include "plugins/tk_data_collection.h"

void RegisterDataClasses()
{
    RegisterClassObject(CLSID_TKData,
                        ComPtr<ComClassFactory<CTKData>>::Adopt(new ComClassFactory<CTKData>).Get());
    RegisterClassObject(
        CLSID_TKDataCollection,
        ComPtr<ComClassFactory<CTKDataCollection>>::Adopt(new ComClassFactory<CTKDataCollection>).Get());
}
