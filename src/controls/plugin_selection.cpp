/*
 * Packs what a menu was opened on into COM objects: named values become a data set, and several
 * sets become a collection. Both come back as IDispatch, the form in which RunPluginMenuCommand()
 * puts a selection into its VARIANT. A failed creation gives null, which a plug-in then sees as an
 * empty VARIANT.
 */
#include "controls/plugin_selection.h"

#include "platform/com_text.h"
#include "plugin_api/tk_plugin.h"

PluginDataSet PluginUserItems(const PluginUserKeys& user)
{
    return {{"TK_UserMemoName", user.memoName}, {"TK_UserHostName", user.hostName}, {"TK_UserIP", user.ip},
            {"TK_UserMAC", user.mac},           {"TK_UserLoginName", user.loginName}, {"TK_UserMemoGroup", user.memoGroup},
            {"TK_UserGroup", user.group},       {"TK_UserName", user.name},           {"TK_Version", user.version}};
}

ComPtr<IDispatch> MakePluginDataSet(const PluginDataSet& items)
{
    ComPtr<ITKData> data;
    if (CoCreateInstance(CLSID_TKData, nullptr, CLSCTX_ALL, IID_ITKData, data.OutVoid()) != S_OK || !data) return {};
    for (const PluginDataItem& item : items) {
        const ScopedBstr key(item.key);
        // The variant holds a number or a text and nothing else, so the get in the other branch
        // cannot throw for a wrong type.
        if (const auto* number = std::get_if<std::int32_t>(&item.value)) {
            data->SetLong(key, *number);
        } else {
            const ScopedBstr text(std::get<std::string>(item.value));
            data->SetString(key, text);
        }
    }
    // Hands the reference data holds over to the result instead of releasing it here.
    return ComPtr<IDispatch>::Adopt(data.Detach());
}

ComPtr<IDispatch> MakePluginDataCollection(const std::vector<PluginDataSet>& sets)
{
    ComPtr<ITKDataCollection> collection;
    if (CoCreateInstance(CLSID_TKDataCollection, nullptr, CLSCTX_ALL, IID_ITKDataCollection, collection.OutVoid()) !=
            S_OK ||
        !collection)
        return {};
    // An empty list still gives a collection, one without entries, and not null.
    for (const PluginDataSet& items : sets)
        if (const ComPtr<IDispatch> data = MakePluginDataSet(items)) collection->Add(data.Get());
    return ComPtr<IDispatch>::Adopt(collection.Detach());
}
