// The notice popup, the message sound and the plug-ins' events: their own subsystems show and raise
// them when they are built; until then no notice shows and no plug-in judges a message. The sounds
// play on the engine's sound threads.
#include "mainwnd/buddy_panel_dlg.h"

void CBuddyPanelDlg::AddNotice(const std::string&, const std::string&, BOOL, BOOL, const std::string&, int,
                               const std::string&, int, int, int)
{
}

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
