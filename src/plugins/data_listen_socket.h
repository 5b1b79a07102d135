#pragma once
// The plug-in data channel, on the messenger port with its two bytes swapped: the network manager
// listens there and hands each connection over. A peer names a plug-in in a 40-byte block and is told
// "OKDLL" when that plug-in runs here, else "NODLL"; after "OKDLL" it sends a data set's image and
// closes, and the image goes to the receiving window as WM_PLUGIN_DATA.
#include "net/engine_handlers.h"
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <functional>

class CPluginList;

// wParam: the CByteBuffer* with the image, which the sender keeps; lParam: the peer's IPv4 address
// in network order. Sent, so the channel's thread waits until the window has taken the image in.
constexpr UINT WM_PLUGIN_DATA = WM_USER + 198;

// Tells the class of a peer's IPv4 address (network order), called on the thread that accepts. The
// connections served at once are charged by class in the ledger (net/held_connections.h): strangers
// share a few, listed hosts more, and the last few stay for the hosts the user marked; a connection
// of a lower class, of an address holding more than its share, or (when every address holds its
// share) the one held longest is cut to make room.
using DataPeerClassifier = std::function<SourceClass(DWORD address)>;

// The engine's plug-in handler, which the application shell registers. What it serves with (the
// plug-ins, the receiving window, the serving slots) is the program's, so every instance serves alike.
class CDataListenSocket : public PluginHandler {
public:
    // Without a classifier every peer is a stranger.
    explicit CDataListenSocket(DataPeerClassifier classify = {}) : m_classify(std::move(classify)) {}
    void ServeDataConnection(SOCKET socket) override;

private:
    DataPeerClassifier m_classify;
};

// The plug-ins that the channel takes data for and the window that takes the images in. Until this is
// called, and after it is called with nulls (before the list goes), every plug-in is answered "NODLL".
void ConnectPluginDataChannel(const CPluginList* plugins, HWND receiver);
