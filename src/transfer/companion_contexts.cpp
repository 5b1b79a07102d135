/*
 * Binds each context to a living engine: the callables capture it by reference, so they must not
 * be called after it is destroyed.
 */
#include "transfer/companion_contexts.h"

#include "net/msg_engine.h"

EnginePortLink PortLinkOf(MsgEngine& engine)
{
    // Without the stated return type the lambda would return the port by value.
    return [&engine]() -> EnginePort& { return engine.Port(); };
}

FileServerContext FileServerContextOf(MsgEngine& engine)
{
    return {engine.EditSettings(), engine.Manager(), engine.Window(), PortLinkOf(engine),
            [&engine](const HostId& host) { return engine.ClassOfSource(host); }};
}

AssistServiceContext AssistServiceContextOf(MsgEngine& engine)
{
    return {engine.Window(), engine.Remote()};
}

VoiceCallsContext VoiceCallsContextOf(MsgEngine& engine)
{
    return {engine.Settings(), engine.Manager(), engine.Hosts(), engine.Remote(),
            PortLinkOf(engine), [&engine] { return engine.Local(); }};
}
