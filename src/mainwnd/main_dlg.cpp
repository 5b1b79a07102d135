#include "mainwnd/main_dlg.h"

#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_window_tray.h"

#include <QVBoxLayout>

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
    CreateWindowHandle();
    setWindowTitle(QStringLiteral("Tovik"));
    resize(260, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pBuddyPanel.get());
    m_pBuddyPanel->m_pMainDlg = this;
    // WM_CREATE starts the engine: socket notification and the entry broadcast.
    m_pBuddyPanel->CreateWindowHandle();
    m_pBuddyPanel->OnInitDialog();
    show();
    return TRUE;
}

BOOL CMainDlg::IsHiddenAtEdge() const
{
    return FALSE;
}
