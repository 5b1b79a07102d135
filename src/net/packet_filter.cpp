/*
 * Answers FALSE for every packet without looking at it.
 */
#include "mainwnd/buddy_panel_dlg.h"

BOOL CBuddyPanelDlg::FilterPacket(const MsgPacket*)
{
    return FALSE;
}
