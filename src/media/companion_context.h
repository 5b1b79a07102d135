#pragma once
// What the picture receiver is given of the engine instead of the whole of it, filled by the
// application shell as the transfer companions' contexts are (transfer/companion_contexts.h), whose
// rule it follows: the manager and the settings read at each use, the port as it stands.
#include "net/local_identity.h"
#include "net/source_ledger.h"
#include "transfer/companion_contexts.h"

#include <functional>

struct PictureReceiverContext {
    const CSettings* const& settings;
    CMsgManager* const& manager;
    const CBuddyList& hosts;  // the senders, whose chat windows and head photos show the pictures
    EnginePortLink port;
    std::function<SourceClass(const HostId&)> classOf;  // a sender's class, for the pictures it holds
    std::function<LocalIdentity()> local;  // this program's address, which its own pictures come back from
};

PictureReceiverContext PictureReceiverContextOf(MsgEngine& engine);
