#include "net/engine_port.h"

BuddyViewPort& EnginePort::BuddyViews()
{
    // An engine without windows: the quiet defaults.
    static BuddyViewPort noViews;
    return noViews;
}
