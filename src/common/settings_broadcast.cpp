// The other-subnet list: its entries, every address they name, and one node per address for the
// entry broadcast.
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "platform/host_names.h"
#include "platform/message_box.h"

#include <arpa/inet.h>
#include <string>
#include <vector>

namespace {

constexpr char kRangeSeparator[] = " - ";

void RefuseWideRange(const std::string& entry)
{
    MessageBox(nullptr,
               "地址范围 \"" + entry + "\" 太大, 已忽略。\r\n一个范围最多包含 " +
                   std::to_string(CSettings::kMaxBroadcastRange) + " 个地址, 请分成几个较小的范围。",
               "提示", MB_OK | MB_ICONWARNING);
}

}  // namespace

void CSettings::SetBroadcastAddresses(const std::vector<std::string>& entries)
{
    const std::vector<std::string> copy = entries;  // the caller may pass BROADCAST_STR itself
    BROADCAST_STR.clear();
    broadcastNodes.clear();
    broadcastAddresses.clear();
    for (const std::string& entry : copy) {
        BROADCAST_STR.push_back(entry);
        const std::size_t separator = entry.find(kRangeSeparator);
        if (separator == std::string::npos) {
            broadcastAddresses[htonl(ParseIpAddress(entry.c_str()))] = entry;
            continue;
        }
        const DWORD first = ParseIpAddress(entry.substr(0, separator).c_str());
        const DWORD last = ParseIpAddress(entry.substr(separator + sizeof kRangeSeparator - 1).c_str());
        // A mistyped range could name millions of addresses: anything wider than a /16 is refused.
        if (last > first && last - first >= kMaxBroadcastRange) {
            RefuseWideRange(entry);
            continue;
        }
        for (DWORD address = first;; ++address) {
            broadcastAddresses[htonl(address)] = FormatIpAddress(address);
            if (address >= last) break;
        }
    }
    for (const auto& [address, text] : broadcastAddresses)
        broadcastNodes.push_back({text, (RESOLVEOPT_STR & 1) ? 0 : ResolveHostAddress(text.c_str())});
}
