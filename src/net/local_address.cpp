/*
 * Turns a local address into a MAC text, a MAC text into a local address, and user and host names
 * into a 12-character key. The forms without tables read the machine's and pass them to the forms
 * that search. A MAC lookup tries the first address of each adapter, then in mode 0 the ARP cache,
 * then the whole listing, and ends in a text made from the address itself, so the result has 12
 * characters on every path.
 */
#include "net/local_address.h"

#include "platform/text_encoding.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// The host adapters of virtual-machine software answer ARP for addresses that are not theirs.
constexpr const char* kVirtualAdapterMacs[] = {"005056C00001", "005056C00008"};

std::string MacText(const MacAddress& mac)
{
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

// Adapters are the interfaces with a hardware address; loopback has none.
bool IsAdapter(const NetInterface& candidate)
{
    return !IsZeroMac(candidate.mac);
}

// Looks only at the first entry of each interface name. An adapter's further addresses are not
// found here and are left to the ARP cache and FindAdapterInListing.
const NetInterface* FindAdapterByPrimaryAddress(DWORD address, const std::vector<NetInterface>& interfaces)
{
    std::set<std::string> seen;  // interfaces whose first address has been looked at
    for (const NetInterface& candidate : interfaces) {
        if (!seen.insert(candidate.name).second) continue;
        if (IsAdapter(candidate) && candidate.address == address) return &candidate;
    }
    return nullptr;
}

const ArpEntry* FindArpEntry(DWORD address, const std::vector<ArpEntry>& cache)
{
    for (const ArpEntry& entry : cache)
        if (entry.address == address) return &entry;
    return nullptr;
}

bool IsVirtualAdapterMac(const std::string& text)
{
    for (const char* virtualMac : kVirtualAdapterMacs)
        if (text == virtualMac) return true;
    return false;
}

// What the interface listing tells: the adapter that carries the address, else the first adapter.
const NetInterface* FindAdapterInListing(DWORD address, const std::vector<NetInterface>& interfaces)
{
    for (const NetInterface& candidate : interfaces)
        if (IsAdapter(candidate) && candidate.address == address) return &candidate;
    for (const NetInterface& candidate : interfaces)
        if (IsAdapter(candidate)) return &candidate;
    return nullptr;
}

std::string ReversedOctetText(DWORD networkOrder)
{
    // Network order puts the first octet at the lowest address, so reading from index 3 down
    // reverses the octets whatever the machine's byte order.
    const auto* octets = reinterpret_cast<const BYTE*>(&networkOrder);
    char text[13];
    std::snprintf(text, sizeof text, "%03d%03d%03d%03d", octets[3], octets[2], octets[1], octets[0]);
    return text;
}

bool ParseMacText(const std::string& text, MacAddress& mac)
{
    std::string digits;
    for (char c : text) {
        // Separators are skipped wherever they stand; only the count of twelve digits is checked
        // below.
        if (c == '-' || c == ':') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        digits += c;
    }
    if (digits.size() != 12) return false;
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<BYTE>(std::stoi(digits.substr(i * 2, 2), nullptr, 16));
    return true;
}

// Upper-cases ASCII letters and leaves double-byte GBK characters whole.
void UpperCaseGbk(std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The trail byte of a GBK character can have the value of a lower-case letter, so it is
        // stepped over together with its lead byte.
        if (IsGbkLeadByte(c))
            ++i;
        else if (c >= 'a' && c <= 'z')
            text[i] = static_cast<char>(c - 'a' + 'A');
    }
}

bool IsAsciiAlphanumeric(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Four printable characters hashed from the name text; '%' keeps the dividend's sign as in C.
std::string KeyPart(const std::string& name)
{
    const std::int64_t n = static_cast<std::int64_t>(name.size());
    std::int64_t acc = 0, b = 0, c = 0, d = 0;
    for (std::int64_t i = 1; i <= n; ++i) {
        c = static_cast<signed char>(name[i - 1]) % 100000;
        b = ((c + 1) * i) % 100000;
        acc = (acc + b + c) % 100000;
        d = (acc * b * c) % 100000;
    }
    // Example: "FFFF" has n = 4 and ends with c = 70, b = 284, acc = 990, d = 81200. With cube =
    // 125 the four sums leave 98, 56, 122 and 76 after % 128, which gives "b8zL".
    const std::int64_t cube = (n + 1) * (n + 1) * (n + 1);
    const std::int64_t seeds[4] = {c, b, acc, d};
    std::string key;
    for (int p = 0; p < 4; ++p) {
        int k = static_cast<int>((cube + seeds[p] + 31) % 128);
        // A name with bytes above 127 can start k below zero; the positive step of 31, 38, 45 or
        // 52 lifts it into range. The loop ends because the values each step runs through include
        // letters or digits.
        while (!IsAsciiAlphanumeric(k))
            k = (k + 7 * p + 31) % 128;
        key += static_cast<char>(k);
    }
    return key;
}

}  // namespace

std::string GetLocalMacText(DWORD address, int mode)
{
    return GetLocalMacText(address, mode, ReadNetworkTables());
}

std::string GetLocalMacText(DWORD address, int mode, const NetworkTables& tables)
{
    if (const NetInterface* adapter = FindAdapterByPrimaryAddress(address, tables.interfaces))
        return MacText(adapter->mac);
    // An entry whose MAC is in kVirtualAdapterMacs is passed over, and the listing decides
    // instead.
    if (mode == 0) {
        if (const ArpEntry* entry = FindArpEntry(address, tables.arpCache)) {
            const std::string text = MacText(entry->mac);
            if (!IsVirtualAdapterMac(text)) return text;
        }
    }
    // With at least one adapter present this gives an answer, even for an address no interface
    // carries; the octet text is reached only when there is none.
    if (const NetInterface* adapter = FindAdapterInListing(address, tables.interfaces))
        return MacText(adapter->mac);
    return ReversedOctetText(address);
}

DWORD FindAddressByMac(const std::string& mac)
{
    return FindAddressByMac(mac, ListNetInterfaces());
}

DWORD FindAddressByMac(const std::string& mac, const std::vector<NetInterface>& interfaces)
{
    MacAddress wanted;
    // A zero MAC marks an interface without hardware address, so searching for it would match
    // loopback.
    if (!ParseMacText(mac, wanted) || IsZeroMac(wanted)) return 0;
    for (const NetInterface& candidate : interfaces)
        if (candidate.mac == wanted && candidate.address != 0) return candidate.address;
    return 0;
}

std::string FindPeerMacText(DWORD address, const std::vector<ArpEntry>& arpCache)
{
    const ArpEntry* entry = FindArpEntry(address, arpCache);
    // An entry with a zero MAC counts as no entry.
    return entry != nullptr && !IsZeroMac(entry->mac) ? MacText(entry->mac) : std::string();
}

std::string BuildUserKey(DWORD address, const std::string& user, const std::string& host,
                         const std::string& mode)
{
    const std::string effectiveMode = mode.empty() ? "43" : mode;
    std::string name;
    if (effectiveMode.find('3') != std::string::npos) name += host;
    if (effectiveMode.find('1') != std::string::npos) name += user;
    if (name.empty()) name = "FFFF";

    std::string result;
    if (effectiveMode.find('4') != std::string::npos) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", address);
        result = hex;
    } else {
        result = name;
        // "lisi" is filled to "lisiFFFFF" and cut to "lisiFFFF"; a longer name keeps its first
        // eight bytes.
        if (result.size() < 9) result.append(9 - result.size(), 'F');
        result.resize(8);
    }
    result += KeyPart(name);
    result.resize(12);
    // Upper-casing comes after KeyPart, so the hash still sees the names in their own case.
    UpperCaseGbk(result);
    return result;
}
