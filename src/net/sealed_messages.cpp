/*
 * Keeps sent messages in a map for lookup and their keys in a queue for dropping the oldest.
 */
#include "net/sealed_messages.h"

void SentSealedMessages::Add(DWORD address, DWORD port, DWORD packetNumber, std::string gist)
{
    const Key key{address, port, packetNumber};
    if (!m_waiting.emplace(key, std::move(gist)).second) return;
    m_order.push_back(key);
    // Take leaves its key in m_order, so the queue needs a bound of its own: 8192 keys.
    while (m_waiting.size() > kMaxWaiting || m_order.size() > 2 * kMaxWaiting) {
        m_waiting.erase(m_order.front());
        m_order.pop_front();
    }
}

std::optional<std::string> SentSealedMessages::Take(DWORD address, DWORD port, DWORD packetNumber)
{
    const auto found = m_waiting.find(Key{address, port, packetNumber});
    if (found == m_waiting.end()) return std::nullopt;
    std::string gist = std::move(found->second);
    m_waiting.erase(found);
    return gist;
}
