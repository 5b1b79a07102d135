/*
 * The callbacks hold the engine by reference and ask it at each call, so it must outlive the
 * context.
 */
#include "media/companion_context.h"

#include "net/msg_engine.h"

PictureReceiverContext PictureReceiverContextOf(MsgEngine& engine)
{
    return {engine.Settings(), engine.Manager(), engine.Hosts(), PortLinkOf(engine),
            [&engine](const HostId& sender) { return engine.ClassOfSource(sender); },
            [&engine] { return engine.Local(); }};
}
