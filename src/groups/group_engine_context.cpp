/*
 * Hands the group rooms narrow access to the engine: each callback captures it by reference and
 * asks it afresh, so the engine must outlive the context.
 */
#include "groups/group_engine_context.h"

#include "common/settings_keys.h"
#include "net/msg_engine.h"

GroupEngineContext GroupEngineContextOf(MsgEngine& engine)
{
    return {engine.Settings(), engine.Manager(), engine.Hosts(),
            [&engine] { return engine.ChatContext(); },
            [&engine](const HostId& source) { return engine.ClassOfSource(source); },
            [&engine] { return engine.Local(); },
            [&engine](BOOL allowInXmlMode) { engine.SaveSettings(kSaveGroupRooms, allowInXmlMode, FALSE); }};
}
