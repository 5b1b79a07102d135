#include "groups/group_engine_context.h"

#include "net/msg_engine.h"

GroupEngineContext GroupEngineContextOf(CMsgEngine& engine)
{
    return {engine.m_pSettings, engine.m_pMsgManager, engine.m_buddyList,
            [&engine] { return engine.ChatContext(); },
            [&engine](const HostId& source) { return engine.ClassOfSource(source); }};
}
