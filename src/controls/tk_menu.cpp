/*
 * Passes plug-in calls on to the shared menu table, turning their BSTR texts into GBK first; the
 * class adds no state of its own.
 */
#include "controls/tk_menu.h"

#include "controls/plugin_menu_table.h"
#include "platform/com_class_table.h"
#include "platform/com_text.h"
#include "plugin_api/tk_com_class_factory.h"

HRESULT CTKMenu::AddItem(std::int32_t kind, BSTR anchor, IDispatch* callback, BSTR path, std::int32_t order,
                         std::int32_t* id)
{
    return AddPluginMenuItem(kind, BstrToGbk(anchor), callback, BstrToGbk(path), order, id);
}

HRESULT CTKMenu::RemoveItem(std::int32_t kind, std::int32_t id, IDispatch* callback)
{
    return RemovePluginMenuItem(kind, id, callback);
}

void* CTKMenu::InterfaceFor(const IID& iid)
{
    // The cast comes before the conversion to void*, which carries no type to adjust the address
    // by later.
    return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKMenu ? static_cast<ITKMenu*>(this) : nullptr;
}

void RegisterMenuClass()
{
    // The ComPtr is a temporary that ends with this statement.
    RegisterClassObject(CLSID_TKMenu, ComPtr<ComClassFactory<CTKMenu>>::Adopt(new ComClassFactory<CTKMenu>).Get());
}
