#include "media/companion_context.h"

#include "net/msg_engine.h"

PictureReceiverContext PictureReceiverContextOf(CMsgEngine& engine)
{
    return {engine.m_pSettings, engine.m_pMsgManager, engine.m_buddyList, PortLinkOf(engine),
            [&engine](const HostId& sender) { return engine.ClassOfSource(sender); }};
}
