#pragma once
// The receiving end of the plug-in data channel, on the user-interface thread: an image that a peer
// sent becomes a data set on the site of the plug-in that it names, which hears OnDataReceived.
#include "platform/win_types.h"

#include <string>

class CByteBuffer;
class CPluginList;

// What the notice of a set left untaken shows and remembers (GBK texts; a missing item is empty).
struct UntakenPluginData {
    std::string clsidText;  // the plug-in's class, which the notice's buttons find again
    std::string key;
    std::string sender;  // dotted address
    std::string title;
    std::string content;
    std::string yesButton;
    std::string noButton;
};

// Rebuilds the set from the image (TK_Sender is set to the peer's address, whatever the peer wrote),
// queues it on the site of the running plug-in that TK_ModuleClsID names exactly and raises
// OnDataReceived, then purges what the plug-in took. TRUE when the plug-in left the set untaken (it
// waits for the user's view of it); FALSE also when no running plug-in has that class, and the set
// is dropped. peerAddress is in network order. untaken, when given, receives the notice's texts.
BOOL TakeInPluginData(const CPluginList& plugins, CByteBuffer& image, DWORD peerAddress,
                      UntakenPluginData* untaken = nullptr);
