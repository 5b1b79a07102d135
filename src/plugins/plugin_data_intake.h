#pragma once
// The receiving end of the plug-in data channel, on the user-interface thread: an image that a peer
// sent becomes a data set on the site of the plug-in that it names, which hears OnDataReceived.
#include "platform/win_types.h"
#include "plugins/untaken_data_bounds.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
    std::uint64_t number = 0;  // the set's number in its site's queue
    // Sets of any plug-in dropped to keep within the limits, by number: their notices go too.
    std::vector<std::uint64_t> dropped;
};

// Rebuilds the set from the image (TK_Sender is set to the peer's address, whatever the peer wrote),
// queues it on the site of the running plug-in that TK_ModuleClsID names exactly and raises
// OnDataReceived, then purges what the plug-in took. TRUE when the plug-in left the set untaken (it
// waits for the user's view of it); the untaken sets of all plug-ins are then kept within limits,
// the oldest dropped. FALSE also when no running plug-in has that class, or when the set would hold
// more than a sender may, and the set is dropped. peerAddress is in network order. untaken, when
// given, receives the notice's texts, and the sets dropped also when the answer is FALSE. classify
// tells the class of a sender's address (every sender a stranger without it).
using SenderClassifier = std::function<SourceClass(DWORD address)>;
BOOL TakeInPluginData(const CPluginList& plugins, CByteBuffer& image, DWORD peerAddress,
                      UntakenPluginData* untaken = nullptr, const UntakenDataLimits& limits = {},
                      const SenderClassifier& classify = {});
