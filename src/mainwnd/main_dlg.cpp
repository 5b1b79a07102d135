#include "mainwnd/main_dlg.h"

#include "mainwnd/buddy_panel_dlg.h"

CMainDlg::CMainDlg(QWidget* parent) : QWidget(parent), m_pBuddyPanel(std::make_unique<CBuddyPanelDlg>(this))
{
}

CMainDlg::~CMainDlg() = default;

BOOL CMainDlg::OnInitDialog()
{
    return TRUE;
}

BOOL CMainDlg::TrayCommand(int, const void*, const char*)
{
    return TRUE;
}

void CMainDlg::BlinkTrayIcon(BOOL)
{
}

BOOL CMainDlg::IsHiddenAtEdge() const
{
    return FALSE;
}
