/*
 * Wraps an engine in two callbacks that hold it by reference, so the engine must outlive the
 * returned context.
 */
#include "chat/multi_chat_engine_context.h"

#include "net/msg_engine.h"

MultiChatEngineContext MultiChatEngineContextOf(MsgEngine& engine)
{
    return {[&engine] { return engine.ChatContext(); },
            [&engine](const std::vector<BuddyRecord*>& recipients, const SendJobOrder& order) {
                return engine.SendThroughJob(recipients, order) != FALSE;
            }};
}
