#pragma once
// What the group rooms' rules and windows are given of the engine instead of the whole of it, filled
// by GroupEngineContextOf from the engine they work over. The manager and the settings are the
// engine's own pointers, read at each use: the engine frees them when its window goes. The rooms
// only read the settings; what they change is stored through saveGroupRooms.
#include "net/chat_engine_context.h"
#include "net/local_identity.h"
#include "net/source_ledger.h"
#include "platform/win_types.h"

#include <functional>

class CBuddyList;
class MsgEngine;
class CMsgManager;
class CSettings;

struct GroupEngineContext {
    const CSettings* const& settings;
    CMsgManager* const& manager;
    const CBuddyList& hosts;
    // The engine's objects as they stand, for attaching a group window.
    std::function<ChatEngineContext()> chatContext;
    // The class of what a host makes the rooms hold (MsgEngine::ClassOfSource).
    std::function<SourceClass(const HostId&)> classOfSource;
    // This program's names, address and port as they stand (MsgEngine::Local).
    std::function<LocalIdentity()> local;
    // Stores the group rooms with the settings (MsgEngine::SaveSettings); an XML store only when
    // allowInXmlMode is set.
    std::function<void(BOOL allowInXmlMode)> saveGroupRooms;
};

GroupEngineContext GroupEngineContextOf(MsgEngine& engine);
