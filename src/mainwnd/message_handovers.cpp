// The message sound and the plug-ins' events: the plug-ins' subsystem raises them when it is built;
// until then no plug-in judges a message. The sounds play on the engine's sound threads.
#include "mainwnd/buddy_panel_dlg.h"

void CBuddyPanelDlg::PlayNotifySound(int which)
{
    StartNotifySound(which);
}

long CBuddyPanelDlg::FirePluginBeforeRecvMsg(const char*, const char*, const char*, const char*, const char*,
                                             const char*, const char*, long* result)
{
    if (result != nullptr) *result = 0;
    return 0;
}

void CBuddyPanelDlg::FirePluginUserEvent(PluginUserEvent, const std::vector<std::string>&)
{
}
