#include "mainwnd/tray_presence.h"

TrayStep NextTrayStep(const TrayView& now)
{
    if (now.iconPutAway) return TrayStep::kNone;
    if (now.trayAvailable && !now.iconAdded)
        return now.windowMinimised ? TrayStep::kAddIconAndPutAway : TrayStep::kAddIcon;
    if (!now.trayAvailable && now.iconAdded) return TrayStep::kLeaveTray;
    return TrayStep::kNone;
}
