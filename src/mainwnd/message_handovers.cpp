// The message sound and the plug-ins' message event: their own subsystems play and raise them when
// they are built; until then no sound plays and no plug-in judges a message.
#include "mainwnd/buddy_panel_dlg.h"

void CBuddyPanelDlg::PlayNotifySound(int)
{
}

long CBuddyPanelDlg::FirePluginBeforeRecvMsg(const char*, const char*, const char*, const char*, const char*,
                                             const char*, const char*, long* result)
{
    if (result != nullptr) *result = 0;
    return 0;
}
