#pragma once
// An engine that opens no port and loads no settings: its creator puts the settings, the network
// manager, the node pool and the host-list indexes in place, and the engine hands the objects back
// unfreed when it goes. Records the creator owns must be out of the host list before then.
#include "net/engine/msg_engine_class.h"

// Takes the creator's objects back from the engine before it goes.
inline void HandBackEngineObjects(CMsgEngine& engine)
{
    engine.SetSettings(nullptr);
    engine.SetManager(nullptr);
    engine.SetNodePool(nullptr);
}

class EngineWithoutWindows : public CMsgEngine {
public:
    EngineWithoutWindows() : CMsgEngine(WithoutEngine{}) {}
    ~EngineWithoutWindows() override { HandBackEngineObjects(*this); }
};

// The class behind the face of an engine a test made, for the test to set it up or look inside.
inline CMsgEngine& EngineClass(MsgEngine& engine)
{
    return static_cast<CMsgEngine&>(engine);
}
