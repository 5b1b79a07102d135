#pragma once
// The receiving end of the plug-in data channel, on the user-interface thread: an image that a peer
// sent becomes a data set on the site of the plug-in that it names, which hears OnDataReceived.
#include "platform/win_types.h"

class CByteBuffer;
class CPluginList;

// Rebuilds the set from the image (TK_Sender is set to the peer's address, whatever the peer wrote),
// queues it on the site of the running plug-in that TK_ModuleClsID names exactly and raises
// OnDataReceived, then purges what the plug-in took. TRUE when the plug-in left the set untaken (it
// waits for the user's view of it); FALSE also when no running plug-in has that class, and the set
// is dropped. peerAddress is in network order.
BOOL TakeInPluginData(const CPluginList& plugins, CByteBuffer& image, DWORD peerAddress);
