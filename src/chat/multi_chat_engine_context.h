#pragma once
// What the multi-person window is given of the engine instead of the whole of it, filled by
// MultiChatEngineContextOf from the engine it sends through; empty while there is none.
#include "net/buddy_record.h"
#include "net/chat_engine_context.h"

#include <functional>
#include <vector>

class MsgEngine;
struct SendJobOrder;

struct MultiChatEngineContext {
    // The engine's objects as they stand: the window's own, and those it attaches the one-to-one
    // windows it sends through with.
    std::function<ChatEngineContext()> chatContext;
    // A message to three or more recipients, sent through a send job of the engine's (false when the
    // job refused to send).
    std::function<bool(const std::vector<BuddyRecord*>& recipients, const SendJobOrder& order)> sendThroughJob;

    bool HasEngine() const { return static_cast<bool>(chatContext); }
};

MultiChatEngineContext MultiChatEngineContextOf(MsgEngine& engine);
