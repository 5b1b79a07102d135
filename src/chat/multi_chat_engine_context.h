#pragma once
// What the multi-person window is given of the engine instead of the whole of it, filled by
// MultiChatEngineContextOf from the engine it sends through; empty while there is none.
#include "net/buddy_record.h"
#include "net/chat_engine_context.h"

#include <functional>
#include <vector>

class CMsgEngine;
class CSendJobWnd;

struct MultiChatEngineContext {
    // The engine's objects as they stand: the window's own, and those it attaches the one-to-one
    // windows it sends through with.
    std::function<ChatEngineContext()> chatContext;
    // A send job to three or more recipients, run by the engine's window, which deletes it when it
    // ends; one that refuses to send is deleted at once with dropSendJob.
    std::function<CSendJobWnd*(const std::vector<BuddyRecord*>& recipients)> startSendJob;
    std::function<void(CSendJobWnd* job)> dropSendJob;

    bool HasEngine() const { return static_cast<bool>(chatContext); }
};

MultiChatEngineContext MultiChatEngineContextOf(CMsgEngine& engine);
