#include "platform/net_interfaces.h"

#include "platform/route_lookup.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <map>
#include <memory>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

DWORD Ipv4Of(const sockaddr* address)
{
    if (address == nullptr || address->sa_family != AF_INET) return 0;
    return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
}

bool ParseMac(const std::string& text, MacAddress& mac)
{
    unsigned int bytes[6];
    char rest;
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                    &bytes[4], &bytes[5], &rest) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<BYTE>(bytes[i]);
    return true;
}

}  // namespace

std::vector<NetInterface> ListNetInterfaces()
{
    std::vector<NetInterface> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return result;

    std::map<std::string, MacAddress> macs;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen != 6) continue;
        MacAddress mac;
        std::copy(link->sll_addr, link->sll_addr + 6, mac.begin());
        macs[entry->ifa_name] = mac;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        NetInterface record;
        record.name = entry->ifa_name;
        record.address = Ipv4Of(entry->ifa_addr);
        record.netmask = Ipv4Of(entry->ifa_netmask);
        if (entry->ifa_flags & IFF_BROADCAST) record.broadcast = Ipv4Of(entry->ifa_broadaddr);
        record.up = (entry->ifa_flags & IFF_UP) != 0;
        record.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (auto found = macs.find(record.name); found != macs.end()) record.mac = found->second;
        result.push_back(record);
    }
    freeifaddrs(list);
    return result;
}

std::vector<ArpEntry> ParseArpTable(std::string_view text)
{
    std::vector<ArpEntry> result;
    std::istringstream lines{std::string(text)};
    std::string line;
    std::getline(lines, line);  // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string ip, type, flags, hardware;
        if (!(fields >> ip >> type >> flags >> hardware)) continue;
        ArpEntry entry;
        in_addr parsed{};
        if (inet_pton(AF_INET, ip.c_str(), &parsed) != 1) continue;
        entry.address = parsed.s_addr;
        if ((std::strtoul(flags.c_str(), nullptr, 16) & ATF_COM) == 0) continue;
        if (!ParseMac(hardware, entry.mac)) continue;
        result.push_back(entry);
    }
    return result;
}

std::vector<ArpEntry> ReadArpCache()
{
    // The calling thread's network namespace, which is the process's unless a test moved the thread.
    std::ifstream file("/proc/thread-self/net/arp");
    std::ostringstream text;
    text << file.rdbuf();
    return ParseArpTable(text.str());
}

namespace {

// What a look-up of one address needs besides the address: sockets to ask through and the names
// of the interfaces. Read once for a burst of look-ups, again after a pause or in another namespace.
struct ArpProbe {
    int socket = -1;
    std::unique_ptr<RouteSocket> routes;
    std::vector<std::string> interfaces;
    std::unordered_set<int> withoutArp;  // indices of the interfaces that resolve no neighbour (loopback, tunnels)
    ino_t netNamespace = 0;
    std::chrono::steady_clock::time_point readAt;
    // The thread's own /proc folder of namespaces, opened once: one name looked up in it costs far
    // less than the whole path, and it names the namespace the thread is in at the time.
    int namespaces = open("/proc/thread-self/ns", O_PATH | O_DIRECTORY | O_CLOEXEC);

    ~ArpProbe()
    {
        Close();
        if (namespaces >= 0) close(namespaces);
    }
    void Close()
    {
        if (socket >= 0) close(socket);
        socket = -1;
    }
};

constexpr auto kArpBurst = std::chrono::seconds(1);

ino_t CurrentNetNamespace(const ArpProbe& probe)
{
    struct stat info{};
    return fstatat(probe.namespaces, "net", &info, 0) == 0 ? info.st_ino : 0;
}

// Per thread: a test moves a thread into another namespace, and a socket stays in its own.
ArpProbe& FreshArpProbe()
{
    static thread_local ArpProbe probe;
    const auto now = std::chrono::steady_clock::now();
    const ino_t netNamespace = CurrentNetNamespace(probe);
    if (probe.socket >= 0 && probe.netNamespace == netNamespace && now - probe.readAt < kArpBurst)
        return probe;
    probe.Close();
    probe.interfaces.clear();
    probe.withoutArp.clear();
    probe.socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    probe.routes = std::make_unique<RouteSocket>();
    probe.netNamespace = netNamespace;
    probe.readAt = now;
    if (struct if_nameindex* names = if_nameindex()) {
        for (const struct if_nameindex* name = names; name->if_index != 0; ++name) {
            probe.interfaces.emplace_back(name->if_name);
            ifreq flags{};
            std::snprintf(flags.ifr_name, sizeof flags.ifr_name, "%s", name->if_name);
            if (probe.socket >= 0 && ioctl(probe.socket, SIOCGIFFLAGS, &flags) == 0 &&
                (flags.ifr_flags & (IFF_NOARP | IFF_LOOPBACK)) != 0)
                probe.withoutArp.insert(static_cast<int>(name->if_index));
        }
        if_freenameindex(names);
    }
    return probe;
}

// Asks the system for the ARP entry of address on that interface: true when it is completed.
bool AskCompletedArpEntry(const ArpProbe& probe, DWORD address, const std::string& interfaceName, arpreq& request)
{
    auto* target = reinterpret_cast<sockaddr_in*>(&request.arp_pa);
    target->sin_family = AF_INET;
    target->sin_addr.s_addr = address;
    std::snprintf(request.arp_dev, sizeof request.arp_dev, "%s", interfaceName.c_str());
    return ioctl(probe.socket, SIOCGARP, &request) == 0 && (request.arp_flags & ATF_COM) != 0;
}

}  // namespace

std::vector<ArpEntry> ReadArpCacheFor(DWORD address)
{
    std::vector<ArpEntry> found;
    const ArpProbe& probe = FreshArpProbe();
    if (probe.socket < 0) return found;
    for (const std::string& name : probe.interfaces) {
        arpreq request{};
        if (!AskCompletedArpEntry(probe, address, name, request)) continue;
        ArpEntry entry;
        entry.address = address;
        std::copy_n(reinterpret_cast<const BYTE*>(request.arp_ha.sa_data), entry.mac.size(), entry.mac.begin());
        found.push_back(entry);
    }
    return found;
}

bool WaitsForArp(DWORD address)
{
    // States in which the system sends at once (a stale entry is sent to while it is checked again).
    constexpr std::uint16_t kSendsAtOnce = NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT | NUD_NOARP;
    ArpProbe& probe = FreshArpProbe();
    // Not knowing counts as waiting: it is asked only while the send buffer fills up.
    if (!probe.routes->IsOpen()) return true;
    const std::optional<RouteToAddress> route = probe.routes->Route(address);
    // Without a route the send fails at once; local, broadcast and multicast routes resolve nothing.
    if (!route || route->type != RTN_UNICAST) return false;
    if (route->interfaceIndex == 0 || probe.withoutArp.count(route->interfaceIndex) != 0) return false;
    const std::optional<std::uint16_t> state = probe.routes->NeighbourState(route->interfaceIndex, route->nextHop);
    return !state || (*state & kSendsAtOnce) == 0;
}

NetworkTables ReadNetworkTables()
{
    return {ListNetInterfaces(), ReadArpCache()};
}

bool IsZeroMac(const MacAddress& mac)
{
    for (BYTE b : mac)
        if (b != 0) return false;
    return true;
}

DWORD ChooseLocalAddress(const std::vector<NetInterface>& interfaces)
{
    DWORD withoutBroadcast = 0;
    DWORD loopback = 0;
    for (const NetInterface& candidate : interfaces) {
        if (!candidate.up || candidate.address == 0) continue;
        if (candidate.loopback) {
            if (loopback == 0) loopback = candidate.address;
        } else if (candidate.broadcast != 0) {
            return candidate.address;
        } else if (withoutBroadcast == 0) {
            withoutBroadcast = candidate.address;
        }
    }
    return withoutBroadcast != 0 ? withoutBroadcast : loopback;
}

DWORD GetLocalIpv4Address()
{
    return ChooseLocalAddress(ListNetInterfaces());
}

std::string GetHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return Utf8ToGbk(name);
}

std::string GetLoginName()
{
    if (const passwd* account = getpwuid(geteuid()); account != nullptr && account->pw_name != nullptr)
        return Utf8ToGbk(account->pw_name);
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* value = std::getenv(variable); value != nullptr) return Utf8ToGbk(value);
    return {};
}
