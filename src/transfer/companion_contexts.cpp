#include "transfer/companion_contexts.h"

#include "net/msg_engine.h"

EnginePortLink PortLinkOf(CMsgEngine& engine)
{
    return [&engine]() -> EnginePort& { return engine.Port(); };
}

FileServerContext FileServerContextOf(CMsgEngine& engine)
{
    return {engine.Settings(), engine.Manager(), engine, PortLinkOf(engine),
            [&engine](const HostId& host) { return engine.ClassOfSource(host); }};
}

AssistServiceContext AssistServiceContextOf(CMsgEngine& engine)
{
    return {engine, engine.Remote()};
}

VoiceCallsContext VoiceCallsContextOf(CMsgEngine& engine)
{
    return {engine.Settings(), engine.Manager(), engine.Hosts(), engine.Remote(),
            PortLinkOf(engine)};
}
