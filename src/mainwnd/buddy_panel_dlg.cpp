#include "mainwnd/buddy_panel_dlg.h"

CBuddyPanelDlg::CBuddyPanelDlg(QWidget* parent) : QWidget(parent)
{
}

CBuddyPanelDlg::~CBuddyPanelDlg() = default;

LRESULT CBuddyPanelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message >= WM_USER && message < 0x7FFF) || message >= 0xC000) {
        if (const LRESULT result = OnSocketMessage(message, wParam, lParam)) return result;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

int CBuddyPanelDlg::OnCreate()
{
    return 0;
}

BOOL CBuddyPanelDlg::OnInitDialog()
{
    return TRUE;
}

void CBuddyPanelDlg::OnTimer(UINT_PTR)
{
}

void CBuddyPanelDlg::OnDestroy()
{
}

void CBuddyPanelDlg::AddBuddyToView(BuddyRecord*, int, int, int)
{
}

void CBuddyPanelDlg::RemoveBuddyFromGroupViews(BuddyRecord*)
{
}

void CBuddyPanelDlg::UpdateBuddyInGroupViews(BuddyRecord*)
{
}

void CBuddyPanelDlg::SwitchViewStyle()
{
}

void CBuddyPanelDlg::PostRefresh()
{
}

CChatDlg* CBuddyPanelDlg::OpenChatWith(BuddyRecord*, QWidget*)
{
    return nullptr;
}
