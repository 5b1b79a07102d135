#include "mainwnd/main_dlg.h"

#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_window_tray.h"

CMainDlg::CMainDlg(QWidget* parent)
    : QWidget(parent),
      m_pBuddyPanel(std::make_unique<CBuddyPanelDlg>(this)),
      m_pTrayHost(MakeMainDlgTrayHost(*this)),
      m_pTray(std::make_unique<MainWindowTray>(*m_pTrayHost))
{
}

CMainDlg::~CMainDlg() = default;

BOOL CMainDlg::OnInitDialog()
{
    return TRUE;
}

BOOL CMainDlg::IsHiddenAtEdge() const
{
    return FALSE;
}
