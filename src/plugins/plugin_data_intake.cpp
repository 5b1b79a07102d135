/*
 * Turns a received byte image into a queued data set and decides whether it stays waiting for the
 * user. The set is rebuilt under a size cap, stamped with its sender, matched to a running
 * plug-in, queued and announced. If the plug-in leaves it, it competes with the untaken sets of
 * the other running plug-ins for room within the limits. The number given on queueing identifies
 * the set through the later steps.
 */
#include "plugins/plugin_data_intake.h"

#include "common/ip_address_text.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/data_object_stream.h"
#include "plugins/object_footprint.h"
#include "plugins/plugin_info.h"
#include "plugins/plugin_list.h"
#include "plugins/tk_module_site.h"

#include <algorithm>
#include <arpa/inet.h>
#include <unordered_set>

namespace {

// Drops the untaken sets beyond the limits from every running plug-in's queue; answers their numbers.
std::vector<std::uint64_t> KeepWithinLimits(const CPluginList& plugins, const UntakenDataLimits& limits,
                                            const SenderClassifier& classify)
{
    // Gathered from the running sites before judging, since the limits span plug-ins.
    std::vector<HeldSet> held;
    for (const CPluginInfo* info : plugins.Running()) {
        if (info->site == nullptr) continue;
        for (const CTKModuleSite::HeldData& entry : info->site->UntakenData())
            held.push_back({entry.sender, entry.bytes, entry.number,
                            classify ? classify(entry.sender) : SourceClass::kStranger});
    }
    const std::vector<std::uint64_t> dropped = SetsBeyondLimits(held, limits);
    // A number does not tell which site holds the set, so each running site is asked to drop it.
    for (std::uint64_t number : dropped) {
        for (const CPluginInfo* info : plugins.Running()) {
            if (info->site != nullptr) info->site->DropReceived(number);
        }
    }
    return dropped;
}

}  // namespace

BOOL TakeInPluginData(const CPluginList& plugins, CByteBuffer& image, DWORD peerAddress,
                      UntakenPluginData* untaken, const UntakenDataLimits& limits,
                      const SenderClassifier& classify)
{
    ComPtr<ITKData> set;
    if (FAILED(CoCreateInstance(CLSID_TKData, nullptr, CLSCTX_ALL, IID_ITKData, set.OutVoid())) || !set)
        return FALSE;
    set->SetLong(ScopedBstr(""), 1);
    if (!CDataObjectStream(set.Get()).ReadWithin(&image, limits.bytes.perAddress)) return FALSE;
    // Stamped after the read, because reading replaces items of the same key and would overwrite
    // it.
    set->SetString(ScopedBstr("TK_Sender"), ScopedBstr(FormatIpAddress(ntohl(peerAddress))));
    ScopedBstr key;
    set->GetString(ScopedBstr("TK_Key"), key.Out());
    ScopedBstr clsidText;
    set->GetString(ScopedBstr("TK_ModuleClsID"), clsidText.Out());
    CTKModuleSite* site = plugins.FindSite(clsidText.Gbk().c_str());
    if (site == nullptr) return FALSE;
    std::unordered_set<IUnknown*> counted;
    const std::uint64_t number =
        site->AppendReceivedData(key.Gbk(), set.Get(), peerAddress, ObjectFootprint(set.Get(), counted));
    site->FireOnDataReceived(key.Gbk().c_str());
    site->PurgeReceivedData(FALSE);
    // The plug-in may have taken the set during the event, so the queue is looked at only after
    // the purge; if the number is missing, nothing is left to show.
    const std::vector<CTKModuleSite::HeldData> held = site->UntakenData();
    if (std::none_of(held.begin(), held.end(), [number](const auto& entry) { return entry.number == number; }))
        return FALSE;
    const std::vector<std::uint64_t> dropped = KeepWithinLimits(plugins, limits, classify);
    if (untaken != nullptr) {
        const auto text = [&set](const char* name) {
            ScopedBstr value;
            set->GetString(ScopedBstr(name), value.Out());
            return value.Gbk();
        };
        *untaken = {clsidText.Gbk(),         key.Gbk(),
                    text("TK_Sender"),       text("TK_TipTitle"),
                    text("TK_TipContent"),   text("TK_TipYesButtonName"),
                    text("TK_TipNoButtonName"), number, dropped};
    }
    // The new set can itself be among those dropped: with number 7 and dropped {3, 7} the answer
    // is FALSE, yet untaken already carries both numbers.
    for (std::uint64_t gone : dropped) {
        if (gone == number) return FALSE;
    }
    return TRUE;
}
