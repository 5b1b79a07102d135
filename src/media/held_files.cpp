/*
 * Keeps the account of one folder's files under text keys and tells the folder which of them must
 * go. A new file is charged under one item number to two ledgers, files and bytes, and has to pass
 * both; files carried from earlier runs stand in a separate queue that shrinks until the totals
 * hold again. A key is in the ledgers or in the queue, not in both, because Charge and Carry
 * release it first.
 */
#include "media/held_files.h"

#include <algorithm>

void HeldFiles::Forget(SourceLedger::Item item, std::vector<std::string>& evicted)
{
    const auto found = m_keys.find(item);
    if (found == m_keys.end()) return;
    // Whichever ledger pushed the item out, the file must leave the other one as well.
    m_files.Release(item);
    m_bytes.Release(item);
    m_items.erase(found->second);
    evicted.push_back(found->second);
    m_keys.erase(found);
}

HeldFiles::Admission HeldFiles::Charge(const std::string& key, DWORD address, SourceClass sourceClass,
                                       std::uint64_t size)
{
    Release(key);
    Admission result;
    const SourceLedger::Item item = ++m_lastItem;
    const SourceLedger::Admission count = m_files.Charge(item, address, sourceClass);
    for (const SourceLedger::Item evicted : count.evicted) Forget(evicted, result.evicted);
    if (!count.admitted) return result;
    const SourceLedger::Admission bytes = m_bytes.Charge(item, address, sourceClass, static_cast<std::size_t>(size));
    for (const SourceLedger::Item evicted : bytes.evicted) Forget(evicted, result.evicted);
    if (!bytes.admitted) {
        // The count charge went through already and has to be undone; files it pushed out stay in
        // the result.
        m_files.Release(item);
        return result;
    }
    m_items[key] = item;
    m_keys[item] = key;
    result.admitted = true;
    // The ledgers know nothing of carried files: with room for 4096, 6 charged and 4091 carried
    // make 4097, so the oldest carried one goes.
    for (std::string& carried : TrimCarried()) result.evicted.push_back(std::move(carried));
    return result;
}

void HeldFiles::Carry(const std::string& key, std::uint64_t size)
{
    Release(key);
    m_carried.push_back({key, size});
    m_carriedKeys[key] = size;
    m_carriedBytes += size;
}

void HeldFiles::Release(const std::string& key)
{
    const auto held = m_items.find(key);
    if (held != m_items.end()) {
        m_files.Release(held->second);
        m_bytes.Release(held->second);
        m_keys.erase(held->second);
        m_items.erase(held);
        return;
    }
    const auto carried = m_carriedKeys.find(key);
    if (carried == m_carriedKeys.end()) return;
    m_carriedBytes -= carried->second;
    m_carriedKeys.erase(carried);
    m_carried.erase(std::find_if(m_carried.begin(), m_carried.end(), [&key](const Carried& c) { return c.key == key; }));
}

std::vector<std::string> HeldFiles::TrimCarried()
{
    std::vector<std::string> gone;
    while (!m_carried.empty() && (FileCount() > m_files.Bounds().inAll || ByteCount() > m_bytes.Bounds().inAll)) {
        gone.push_back(m_carried.front().key);
        m_carriedBytes -= m_carried.front().size;
        m_carriedKeys.erase(m_carried.front().key);
        m_carried.pop_front();
    }
    return gone;
}

SourceDrops HeldFiles::TakeDrops()
{
    SourceDrops drops = m_files.TakeDrops();
    const SourceDrops bytes = m_bytes.TakeDrops();
    drops.Add(bytes);
    return drops;
}
