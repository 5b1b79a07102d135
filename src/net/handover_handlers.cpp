// Commands whose subsystems come later arrive here; each later subsystem defines its own handler
// in place of these and the dispatcher stays as it is.
#include "mainwnd/buddy_panel_dlg.h"

void CBuddyPanelDlg::OnTransferProgress(WPARAM)
{
}
void CBuddyPanelDlg::OnTcpEvent(WPARAM, LPARAM)
{
}
void CBuddyPanelDlg::OnGroupMessage(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnVisibilityList(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnPeerRequest(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnRecvPictureData(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnRecvPictureAck(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnShareCommand(const MsgPacket*)
{
}
void CBuddyPanelDlg::ReplyFolderListing(const MsgPacket*, const char*, int)
{
}
void CBuddyPanelDlg::OnRemoteRequest(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnGroupInvite(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnGroupMemberJoined(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnGroupMemberRemoved(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnGroupMemberLeft(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnGroupInfo(const MsgPacket*)
{
}
void CBuddyPanelDlg::OnGroupListSync(const MsgPacket*, BOOL)
{
}
