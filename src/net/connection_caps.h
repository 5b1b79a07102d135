#pragma once
// How many TCP connections of one kind the program holds at once: a few per host (by address) and a
// bounded number in all, so that no host can take every descriptor of the program.
#include "platform/win_types.h"

#include <unordered_map>

class ConnectionCaps {
public:
    ConnectionCaps(int perHost, int inAll) : m_perHost(perHost), m_inAll(inAll) {}

    // TRUE, and counted, when one more connection from the address may be held.
    bool Admit(DWORD address);
    // A connection that Admit counted is closed.
    void Release(DWORD address);

    int Count() const { return m_count; }
    int CountOf(DWORD address) const;

private:
    int m_perHost;
    int m_inAll;
    int m_count = 0;
    std::unordered_map<DWORD, int> m_perAddress;
};
