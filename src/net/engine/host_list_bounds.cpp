/*
 * Translates between hosts and the ledger's items: each call packs address and port into one
 * number, and items the ledger evicts are unpacked into the hosts that must leave.
 */
#include "net/engine/host_list_bounds.h"

HostListRoom::HostListRoom(HostListBounds bounds) : m_ledger(LedgerBounds(bounds))
{
    // The ledger already has its bounds; this call is needed for the class check.
    SetBounds(bounds);
}

SourceBounds HostListRoom::LedgerBounds(HostListBounds bounds)
{
    // Hosts that never announced themselves share a quarter; a tenth stays for marked hosts.
    const auto inAll = static_cast<std::size_t>(bounds.inAll);
    // The defaults 8 and 10000 give 8, 2500, 10000 and 1000.
    return {static_cast<std::size_t>(bounds.perAddress), inAll / 4, inAll, inAll / 10};
}

SourceLedger::Item HostListRoom::ItemOf(const HostId& host)
{
    // Widened before the shift, or the address bits would be lost.
    return (SourceLedger::Item{host.address} << 32) | host.port;
}

HostId HostListRoom::HostOf(SourceLedger::Item item)
{
    HostId host;
    host.address = static_cast<DWORD>(item >> 32);
    host.port = static_cast<DWORD>(item & 0xffffffffu);
    return host;
}

void HostListRoom::SetBounds(HostListBounds bounds)
{
    m_ledger = SourceLedger(LedgerBounds(bounds));
    // A fresh ledger has no check, so it is set again each time; m_classOf is looked up at each
    // call and may be set later.
    m_ledger.SetClassCheck([this](SourceLedger::Item item) {
        return m_classOf ? m_classOf(HostOf(item)) : SourceClass::kListed;
    });
}

HostListRoom::Room HostListRoom::Admit(const HostId& newcomer, SourceClass sourceClass)
{
    Room room;
    const SourceLedger::Admission admission =
        m_ledger.Charge(ItemOf(newcomer), newcomer.address, sourceClass);
    room.admitted = admission.admitted;
    for (const SourceLedger::Item item : admission.evicted)
        room.leaving.push_back(HostOf(item));
    return room;
}

void HostListRoom::Classed(const HostId& host, SourceClass sourceClass)
{
    m_ledger.Reclass(ItemOf(host), sourceClass);
}

void HostListRoom::Heard(const HostId& host)
{
    m_ledger.Touch(ItemOf(host));
}

void HostListRoom::Left(const HostId& host)
{
    m_ledger.Release(ItemOf(host));
}
