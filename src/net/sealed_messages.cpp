#include "net/sealed_messages.h"

void SentSealedMessages::Add(DWORD address, DWORD port, DWORD packetNumber)
{
    const Key key{address, port, packetNumber};
    if (!m_waiting.insert(key).second) return;
    m_order.push_back(key);
    while (m_waiting.size() > kMaxWaiting || m_order.size() > 2 * kMaxWaiting) {
        m_waiting.erase(m_order.front());
        m_order.pop_front();
    }
}

bool SentSealedMessages::Take(DWORD address, DWORD port, DWORD packetNumber)
{
    return m_waiting.erase(Key{address, port, packetNumber}) != 0;
}
