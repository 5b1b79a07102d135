#pragma once
// The plug-in data channel, on the messenger port with its two bytes swapped: the network manager
// listens there and hands each connection over. A peer names a plug-in in a 40-byte block and is told
// "OKDLL" when that plug-in runs here, else "NODLL".
#include "net/engine_handlers.h"

class CMsgEngine;

class CDataListenSocket : public PluginHandler {
public:
    void ServeDataConnection(SOCKET socket) override;
};

// Makes the program's data channel the engine's plug-in handler.
void RegisterPluginDataChannel(CMsgEngine& engine);
