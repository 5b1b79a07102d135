#include "transfer/companion_contexts.h"

#include "net/msg_engine.h"

EnginePortLink PortLinkOf(CMsgEngine& engine)
{
    return [&engine]() -> EnginePort& { return engine.Port(); };
}

FileServerContext FileServerContextOf(CMsgEngine& engine)
{
    return {engine.m_pSettings, engine.m_pMsgManager, engine, PortLinkOf(engine),
            [&engine](const HostId& host) { return engine.ClassOfSource(host); }};
}

AssistServiceContext AssistServiceContextOf(CMsgEngine& engine)
{
    return {engine, engine.m_remote};
}

VoiceCallsContext VoiceCallsContextOf(CMsgEngine& engine)
{
    return {engine.m_pSettings, engine.m_pMsgManager, engine.m_buddyList, engine.m_remote,
            PortLinkOf(engine)};
}
