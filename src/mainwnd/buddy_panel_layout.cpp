// The buddy panel's layout: the view that the settings show fills the panel above the tool strip.
#include "common/settings.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"

#include <QResizeEvent>

namespace {

constexpr int kToolStripHeight = 16;

}  // namespace

void CBuddyPanelDlg::LayOutViews(int width, int height)
{
    if (m_pSettings == nullptr) return;
    if (m_pSettings->MembersShowMode != 0 && m_tree != nullptr) {
        m_tree->setGeometry(0, 0, width, height - kToolStripHeight);
    } else if (m_list != nullptr) {
        m_list->setGeometry(0, 0, width, height - kToolStripHeight);
        if (m_pSettings->AutoWidth != 0) m_list->AutoSizeColumns();
    }
}

void CBuddyPanelDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOutViews(event->size().width(), event->size().height());
}
