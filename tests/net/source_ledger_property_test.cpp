// Seeded random crowds against the ledger, the classification that feeds it and the host list's
// places: copiers of a buddy's MAC text, announced newcomers, strangers, the buddy itself and tenured
// colleagues, in thousands of shapes. After every charge: nothing over a bound, a marked item taken
// only by its own address, a same-class item taken only from an address holding more than the
// newcomer would, every refusal and eviction counted, and the work of a charge flat however large
// the crowd. Where the oldest gives way, a same-class item of an address holding no more goes only
// for a newcomer holding none, never one of the first half that came before a crowd, and such a
// newcomer is refused only when the later half cannot make its room.
#include "common/settings.h"
#include "net/buddy_list.h"
#include "net/engine/host_list_bounds.h"
#include "net/source_ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr SourceClass kStranger = SourceClass::kStranger;
constexpr SourceClass kListed = SourceClass::kListed;
constexpr SourceClass kMarked = SourceClass::kMarked;
constexpr char kBuddyMac[] = "0A1B2C3D4E5F";
constexpr DWORD kBuddyAddress = 1;

// A charge costs a few steps per item it moves, whatever the crowd; a scan over the holders would
// cost thousands here.
constexpr std::uint64_t kFlatWork = 256;

enum class Kind { kBuddy, kColleague, kCopier, kNewcomer, kStranger };

struct Source {
    Kind kind;
    DWORD address;
    DWORD port;
};

// The host list as the engine keeps it for one crowd, with the user's memo of the buddy's MAC text.
class Crowd {
public:
    Crowd()
    {
        hosts.EnableIndex(kNameIndex);
        hosts.EnableIndex(kAddressIndex);
        settings.memoNickNames[kBuddyMac] = "老王";
    }
    ~Crowd()
    {
        while (BuddyRecord* record = hosts.GetAt(0)) {
            hosts.Remove(record);
            delete record;
        }
    }
    void List(const Source& source, const char* mac)
    {
        auto* record = new BuddyRecord;
        record->address = source.address;
        record->port = source.port;
        std::snprintf(record->userName, sizeof record->userName, "u%u_%u", source.address, source.port);
        std::strcpy(record->hostName, "pc");
        std::strncpy(record->identity, mac, sizeof record->identity - 1);
        record->announced = TRUE;
        ASSERT_TRUE(hosts.Add(record));
    }
    SourceClass ClassOf(const Source& source) const
    {
        HostId id;
        id.address = source.address;
        id.port = source.port;
        return ClassifySource(id, marks);
    }

    CBuddyList hosts;
    CSettings settings;
    SourceMarks marks{&hosts, &settings, [](const HostId& host) { return host.address == kBuddyAddress; }};
};

struct Held {
    DWORD address;
    SourceClass sourceClass;
    std::size_t cost;
    bool settled;  // came while its class held less than half its room
};

// What a class may hold in all, as the bounds give it.
std::size_t RoomOf(const SourceBounds& bounds, SourceClass sourceClass)
{
    const std::size_t unmarked = bounds.inAll - bounds.forMarked;
    if (sourceClass == kMarked) return bounds.inAll;
    return sourceClass == kListed ? unmarked : std::min(bounds.strangers, unmarked);
}

// What each address holds in each class, from the test's own record of the charges.
std::size_t HeldIn(const std::map<SourceLedger::Item, Held>& held, DWORD address, SourceClass sourceClass)
{
    std::size_t sum = 0;
    for (const auto& [item, h] : held)
        sum += h.address == address && h.sourceClass == sourceClass ? h.cost : 0;
    return sum;
}

}  // namespace

TEST(SourceLedgerProperty, SeededCrowdsNeverBreakTheRules)
{
    for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto between = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };

        SourceBounds bounds;
        bounds.perAddress = between(1, 8);
        bounds.inAll = between(4, 120);
        bounds.strangers = between(1, static_cast<int>(bounds.inAll));
        bounds.forMarked = between(0, static_cast<int>(bounds.inAll) / 3);
        bounds.oldestGivesWay = seed % 2 == 0;
        const int maxCost = between(1, 3);
        // Every twentieth shape is a crowd of thousands.
        const int scale = seed % 20 == 0 ? 40 : 1;

        Crowd crowd;
        std::vector<Source> sources;
        sources.push_back({Kind::kBuddy, kBuddyAddress, 2425});
        crowd.List(sources.back(), kBuddyMac);
        for (int i = 0, n = between(0, 20); i < n; ++i) {
            sources.push_back({Kind::kColleague, 100u + i, 2425});
            crowd.List(sources.back(), ("C" + std::to_string(i)).c_str());
        }
        for (int i = 0, n = between(0, 10) * scale; i < n; ++i)
            for (int port = 0, ports = between(1, 4); port < ports; ++port) {
                sources.push_back({Kind::kCopier, 1000u + i, 2425u + port});
                crowd.List(sources.back(), kBuddyMac);
            }
        for (int i = 0, n = between(0, 30) * scale; i < n; ++i) {
            sources.push_back({Kind::kNewcomer, 5000u + i, 2425});
            crowd.List(sources.back(), ("N" + std::to_string(i)).c_str());
        }
        for (int i = 0, n = between(0, 30) * scale; i < n; ++i)
            sources.push_back({Kind::kStranger, 20000u + i, 2425});

        SourceLedger ledger(bounds);
        std::map<SourceLedger::Item, Held> held;
        SourceLedger::Item next = 0;
        int refused = 0, evicted = 0;
        std::size_t settled[kSourceClasses] = {}, later[kSourceClasses] = {};
        const auto forget = [&](std::map<SourceLedger::Item, Held>::iterator at) {
            (at->second.settled ? settled : later)[static_cast<int>(at->second.sourceClass)] -= at->second.cost;
            held.erase(at);
        };
        const auto charge = [&](const Source& source) {
            const SourceClass sourceClass = crowd.ClassOf(source);
            if (source.kind == Kind::kBuddy) ASSERT_EQ(sourceClass, kMarked);
            if (source.kind == Kind::kColleague || source.kind == Kind::kNewcomer)
                ASSERT_EQ(sourceClass, kListed);
            if (source.kind == Kind::kStranger) ASSERT_EQ(sourceClass, kStranger);
            const std::size_t cost = static_cast<std::size_t>(between(1, maxCost));
            const std::size_t own = HeldIn(held, source.address, sourceClass);
            const std::uint64_t work = ledger.Work();
            const SourceLedger::Item item = ++next;
            const SourceLedger::Admission admission = ledger.Charge(item, source.address, sourceClass, cost);
            ASSERT_LE(ledger.Work() - work, kFlatWork);
            const int level = static_cast<int>(sourceClass);
            if (!admission.admitted) {
                ASSERT_TRUE(admission.evicted.empty());
                ++refused;
                std::size_t atAddress = 0;
                for (const auto& [item, h] : held) atAddress += h.address == source.address ? h.cost : 0;
                if (bounds.oldestGivesWay && sourceClass != kMarked && atAddress == 0 &&
                    cost <= bounds.perAddress && cost <= RoomOf(bounds, sourceClass))
                    ASSERT_LT(later[level], cost) << "a crowd of equals shut a newcomer out";
                return;
            }
            // What the newcomer holds once admitted: its own older items may make room too.
            std::size_t ownAfter = own;
            for (const SourceLedger::Item gone : admission.evicted) {
                const Held& lost = held.at(gone);
                if (lost.address == source.address && lost.sourceClass == sourceClass) ownAfter -= lost.cost;
            }
            for (const SourceLedger::Item gone : admission.evicted) {
                const Held lost = held.at(gone);
                ASSERT_LE(lost.sourceClass, sourceClass) << "a higher class gave way";
                if (lost.address != source.address) {
                    ASSERT_NE(lost.sourceClass, kMarked) << "a marked item went for another address";
                    const bool heldLongest = bounds.oldestGivesWay && ownAfter == 0 && !lost.settled;
                    if (lost.sourceClass == sourceClass && !heldLongest) {
                        ASSERT_GT(HeldIn(held, lost.address, sourceClass), ownAfter + cost)
                            << "an address gave way to a newcomer of its class that would hold as much";
                    }
                }
                forget(held.find(gone));
                ++evicted;
            }
            const bool isSettled = settled[level] + cost <= RoomOf(bounds, sourceClass) / 2;
            (isSettled ? settled : later)[level] += cost;
            held[item] = {source.address, sourceClass, cost, isSettled};
        };

        // The buddy and the colleagues were there first.
        for (const Source& source : sources)
            if (source.kind == Kind::kBuddy || source.kind == Kind::kColleague)
                for (int n = between(1, 3); n > 0; --n) {
                    charge(source);
                    if (HasFatalFailure()) return;
                }
        for (int event = 0, events = between(50, 600) * scale; event < events; ++event) {
            const int roll = between(0, 99);
            if (roll < 8 && !held.empty()) {
                auto at = held.begin();
                std::advance(at, between(0, static_cast<int>(held.size()) - 1));
                if (roll < 4) {
                    ledger.Release(at->first);
                    forget(at);
                } else {
                    ledger.Touch(at->first);
                }
                continue;
            }
            charge(sources[static_cast<std::size_t>(between(0, static_cast<int>(sources.size()) - 1))]);
            if (HasFatalFailure()) return;
            ASSERT_LE(ledger.Total(), bounds.inAll);
            ASSERT_LE(ledger.HeldByClass(kStranger), bounds.strangers);
            ASSERT_LE(ledger.HeldByClass(kStranger) + ledger.HeldByClass(kListed),
                      bounds.inAll - bounds.forMarked);
        }
        std::map<DWORD, std::size_t> byAddress;
        std::size_t total = 0;
        for (const auto& [item, h] : held) {
            ASSERT_TRUE(ledger.Holds(item));
            byAddress[h.address] += h.cost;
            total += h.cost;
        }
        ASSERT_EQ(ledger.Total(), total);
        for (const auto& [address, cost] : byAddress) {
            ASSERT_LE(cost, bounds.perAddress);
            ASSERT_EQ(ledger.HeldBy(address), cost);
        }
        ASSERT_EQ(ledger.TakeDrops().items, refused + evicted);
    }
}

// Tenured colleagues, listed once and silent since, keep their places against crowds of entries on
// many addresses and ports, and each entry costs the same however full the list is.
TEST(SourceLedgerProperty, TheHostListKeepsItsTenuredHostsAgainstSeededFloods)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto between = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const HostListBounds bounds{between(1, 8), between(20, 400)};
        HostListRoom room(bounds);
        std::map<SourceLedger::Item, HostId> listed;
        const auto key = [](const HostId& host) {
            return (SourceLedger::Item{host.address} << 32) | host.port;
        };
        std::map<SourceLedger::Item, SourceClass> classes;  // a host's class stays what it came with
        room.SetClassOf([&](const HostId& host) { return classes.at(key(host)); });
        const auto admit = [&](DWORD address, DWORD port, SourceClass sourceClass) {
            HostId host;
            host.address = address;
            host.port = port;
            if (listed.count(key(host)) != 0) return true;
            const std::uint64_t work = room.Ledger().Work();
            classes[key(host)] = sourceClass;
            const HostListRoom::Room made = room.Admit(host, sourceClass);
            EXPECT_LE(room.Ledger().Work() - work, kFlatWork);
            for (const HostId& leaving : made.leaving)
                listed.erase(key(leaving));
            if (made.admitted) listed[key(host)] = host;
            return made.admitted;
        };

        std::vector<HostId> tenured;
        const int colleagues = between(0, bounds.inAll - bounds.inAll / 10);
        for (int i = 0; i < colleagues; ++i) {
            ASSERT_TRUE(admit(100u + i, 2425, kListed));
            tenured.push_back(listed.rbegin()->second);
        }
        const int addresses = between(1, 2500), entries = between(100, 6000);
        for (int n = 0; n < entries; ++n) {
            const DWORD address = 100000u + static_cast<DWORD>(between(0, addresses - 1));
            admit(address, static_cast<DWORD>(between(1, 8)), between(0, 3) == 0 ? kStranger : kListed);
            ASSERT_LE(room.Ledger().Total(), static_cast<std::size_t>(bounds.inAll));
        }
        for (const HostId& host : tenured)
            ASSERT_EQ(listed.count(key(host)), 1u) << "a tenured host lost its place";
        std::map<DWORD, int> byAddress;
        for (const auto& [item, host] : listed)
            ASSERT_LE(++byAddress[host.address], bounds.perAddress);
        ASSERT_EQ(room.Ledger().Total(), listed.size());
    }
}
