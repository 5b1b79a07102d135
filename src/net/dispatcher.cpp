#include "mainwnd/buddy_panel_dlg.h"

void CBuddyPanelDlg::OnUdpPacket(LPARAM)
{
}
