// Hand-overs of the buddy panel: the sounds, which play on the engine's sound threads.
#include "mainwnd/buddy_panel_dlg.h"
#include "net/msg_engine.h"

void CBuddyPanelDlg::PlayNotifySound(int which)
{
    m_engine.StartNotifySound(which);
}
