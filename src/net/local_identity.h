#pragma once
// Who this program is on the network, as copies: the other folders read it without reaching into the
// manager's fields.
#include "platform/win_types.h"

#include <string>

struct LocalIdentity {
    std::string userName;
    std::string hostName;
    std::string macText;  // the member key and identity text peers know this host by
    DWORD address = 0;    // network order
    DWORD port = 0;       // network order, in the low 16 bits
    DWORD groupAddress = 0;  // the group rooms' multicast address, network order
};
