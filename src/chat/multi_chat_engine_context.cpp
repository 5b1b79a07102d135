#include "chat/multi_chat_engine_context.h"

#include "net/msg_engine.h"
#include "net/send_job_wnd.h"

MultiChatEngineContext MultiChatEngineContextOf(CMsgEngine& engine)
{
    return {
        [&engine] { return engine.ChatContext(); },
        [&engine](const std::vector<BuddyRecord*>& recipients) { return StartSendJob(engine, recipients); },
        [&engine](CSendJobWnd* job) { engine.DeleteFinishedJob(job); }};
}
