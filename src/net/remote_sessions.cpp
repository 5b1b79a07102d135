/*
 * Records a negotiation's peer and matches hosts against it; an idle one matches nobody.
 */
#include "net/remote_sessions.h"

void Negotiation::Begin(int newState, const HostId& peer)
{
    state = newState;
    address = peer.address;
    port = peer.port;
}

BOOL Negotiation::IsWith(const HostId& peer) const
{
    return state != 0 && address == peer.address && port == peer.port;
}
