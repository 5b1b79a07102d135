// The buddy panel's answer to the folder bar: its caption clicked again opens the "更多" menu; the
// folder becoming active gives the main window back the width it had before the web pane.
#include "common/settings.h"
#include "groups/group_panel_links.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/web_pane_width.h"
#include "net/msg_engine.h"

RECT RectWithRememberedWidth(const RECT& window, int width, int side)
{
    RECT rect = window;
    if (side == 0)
        rect.left = rect.right - width;
    else
        rect.right = rect.left + width;
    return rect;
}

void CBuddyPanelDlg::OnFolderActivated(WPARAM wParam, LPARAM)
{
    if (wParam == 1) {
        ShowMoreMenu();
        return;
    }
    if (m_pMainDlg == nullptr) return;
    const std::optional<RememberedWidth> remembered = m_pMainDlg->WidthBeforeWideFolder();
    if (!remembered) return;
    const QRect frame = m_pMainDlg->geometry();
    const RECT rect = RectWithRememberedWidth({frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1},
                                              remembered->width, remembered->side);
    m_pMainDlg->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (m_engine.Settings() != nullptr && m_engine.Settings()->WndTopMost != 0) m_pMainDlg->raise();
    m_pMainDlg->show();
}
