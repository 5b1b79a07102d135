/*
 * Fixed answers for the panel: no option bits, no recent packets, and a wait that succeeds at
 * once.
 */
#include "mainwnd/buddy_panel_dlg.h"

LRESULT CBuddyPanelDlg::OnSocketMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}

DWORD CBuddyPanelDlg::GetOwnOptionBits()
{
    return 0;
}

const char* CBuddyPanelDlg::GetOwnNickname()
{
    return m_ownNickname;
}

BOOL CBuddyPanelDlg::WaitWithMessages(UINT)
{
    return TRUE;
}

BOOL CBuddyPanelDlg::IsRecentPacket(const MsgPacket*)
{
    return FALSE;
}
