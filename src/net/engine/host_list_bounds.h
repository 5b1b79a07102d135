#pragma once
// How many hosts the host list keeps, per address and in all, charged in the one ledger of held
// things (net/source_ledger.h): a newcomer takes a free place, its own address's least recently heard
// host, a stranger's place, or one of an address that holds more than its share. Hosts listed before
// a flood keep theirs, however long they are silent, and a marked host leaves for no other address.
#include "net/buddy_record.h"
#include "net/source_ledger.h"

#include <functional>
#include <utility>
#include <vector>

// Several clients on one machine are real; thousands of ports on one address are not.
inline constexpr int kHostsPerAddress = 8;
// Room for a large LAN; beyond it newcomers are refused unless some address holds more than its share.
inline constexpr int kHostsInAll = 10000;

struct HostListBounds {
    int perAddress = kHostsPerAddress;
    int inAll = kHostsInAll;
};

class HostListRoom {
public:
    explicit HostListRoom(HostListBounds bounds = {});
    HostListRoom(const HostListRoom&) = delete;
    HostListRoom& operator=(const HostListRoom&) = delete;

    // The class a listed host has now; asked before it is made to leave, since the user may have
    // marked it after it was listed.
    void SetClassOf(std::function<SourceClass(const HostId&)> classOf) { m_classOf = std::move(classOf); }
    // New bounds, while nothing is listed.
    void SetBounds(HostListBounds bounds);

    struct Room {
        bool admitted = false;
        std::vector<HostId> leaving;  // address and port of each listed host that leaves for it
    };
    // A newcomer at an address and port the list does not have.
    Room Admit(const HostId& newcomer, SourceClass sourceClass);
    // A listed host's class as its record now tells (announced, memo name).
    void Classed(const HostId& host, SourceClass sourceClass);
    // A listed host was heard from: at its address it is the last to give way.
    void Heard(const HostId& host);
    // A host left the list.
    void Left(const HostId& host);

    const SourceLedger& Ledger() const { return m_ledger; }

private:
    static SourceBounds LedgerBounds(HostListBounds bounds);
    static SourceLedger::Item ItemOf(const HostId& host);
    static HostId HostOf(SourceLedger::Item item);

    SourceLedger m_ledger;
    std::function<SourceClass(const HostId&)> m_classOf;
};
