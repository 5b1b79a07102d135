#pragma once
// The listener of the plug-in data channel, on the messenger port with its two bytes swapped. A peer
// names a plug-in in a 40-byte block and is told "OKDLL" when that plug-in runs here, else "NODLL".
#include "platform/async_socket.h"

class CDataListenSocket : public CAsyncSocket {
public:
    CDataListenSocket() = default;
    ~CDataListenSocket() override = default;

protected:
    void OnAccept(int errorCode) override;
};
