/*
 * Counts held connections per address and in all; each successful Admit needs one Release on
 * closing, or its place stays taken.
 */
#include "net/connection_caps.h"

bool ConnectionCaps::Admit(DWORD address)
{
    if (m_count >= m_inAll || CountOf(address) >= m_perHost) return false;
    ++m_perAddress[address];
    ++m_count;
    return true;
}

void ConnectionCaps::Release(DWORD address)
{
    const auto found = m_perAddress.find(address);
    if (found == m_perAddress.end()) return;
    // Erasing at zero keeps the map down to addresses that hold a connection.
    if (--found->second == 0) m_perAddress.erase(found);
    --m_count;
}

int ConnectionCaps::CountOf(DWORD address) const
{
    const auto found = m_perAddress.find(address);
    return found != m_perAddress.end() ? found->second : 0;
}
