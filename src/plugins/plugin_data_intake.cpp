#include "plugins/plugin_data_intake.h"

#include "common/ip_address_text.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/data_object_stream.h"
#include "plugins/plugin_list.h"
#include "plugins/tk_module_site.h"

#include <arpa/inet.h>

BOOL TakeInPluginData(const CPluginList& plugins, CByteBuffer& image, DWORD peerAddress, UntakenPluginData* untaken)
{
    ComPtr<ITKData> set;
    if (FAILED(CoCreateInstance(CLSID_TKData, nullptr, CLSCTX_ALL, IID_ITKData, set.OutVoid())) || !set)
        return FALSE;
    set->SetLong(ScopedBstr(""), 1);
    CDataObjectStream(set.Get()).Serialize(&image, FALSE);
    set->SetString(ScopedBstr("TK_Sender"), ScopedBstr(FormatIpAddress(ntohl(peerAddress))));
    ScopedBstr key;
    set->GetString(ScopedBstr("TK_Key"), key.Out());
    ScopedBstr clsidText;
    set->GetString(ScopedBstr("TK_ModuleClsID"), clsidText.Out());
    CTKModuleSite* site = plugins.FindSite(clsidText.Gbk().c_str());
    if (site == nullptr) return FALSE;
    site->AppendReceivedData(key.Gbk(), set.Get());
    site->FireOnDataReceived(key.Gbk().c_str());
    site->PurgeReceivedData(FALSE);
    ComPtr<IDispatch> queued;
    if (site->GetData(key, VARIANT_FALSE, queued.Out()) != S_OK) return FALSE;
    if (untaken != nullptr) {
        const auto text = [&set](const char* name) {
            ScopedBstr value;
            set->GetString(ScopedBstr(name), value.Out());
            return value.Gbk();
        };
        *untaken = {clsidText.Gbk(),         key.Gbk(),
                    text("TK_Sender"),       text("TK_TipTitle"),
                    text("TK_TipContent"),   text("TK_TipYesButtonName"),
                    text("TK_TipNoButtonName")};
    }
    return TRUE;
}
