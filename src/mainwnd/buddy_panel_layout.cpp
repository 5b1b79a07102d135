// The buddy panel's two views, the tree and the list, made from the settings, their layout, and the
// list's double click, right click and file drops.
#include "chat/chat_dlg.h"
#include "common/settings.h"
#include "controls/skinned_header.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/panel_tool_bar.h"
#include "net/msg_engine.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kToolStripHeight = CPanelToolBar::kHeight;

}  // namespace

// Both views are made whatever the mode, and only one is shown, so either pointer can be used
// after this. Without settings the views still exist, but get no images, columns or group headers
// from here.
void CBuddyPanelDlg::CreateViews()
{
    // Views are made once; a creator that supplied its own keeps them.
    if (m_list == nullptr) {
        m_list = new CUserListCtrl(this);
        m_list->Init(GetSafeHwnd(), 0);
        // Mouse and context-menu events of a scrolling view arrive at its viewport, so the filter
        // sits there; eventFilter compares against the same object.
        m_list->viewport()->installEventFilter(this);
        m_list->m_pBuddyPanel = this;
        m_list->setAcceptDrops(true);
        connect(m_list->GetHeaderCtrl(), &QHeaderView::sectionClicked, this,
                [this](int column) { OnListColumnClick(column); });
        if (m_engine.Settings() != nullptr) {
            m_list->UseAppImageList(m_engine.Settings()->LargeImage);
            m_list->SetColumns(m_engine.Settings()->ListColStryle_STR);
            // Comes after SetColumns, since the widths apply to columns that must already exist.
            SizeListColumns();
        }
    }
    if (m_tree == nullptr) {
        m_tree = new CBuddyTreeCtrl(this);
        m_tree->m_pPanel = this;
        m_tree->m_pSettings = m_engine.EditSettings();
        if (m_engine.Settings() != nullptr) {
            m_tree->SetLargeImages(m_engine.Settings()->LargeTreeImage);
            // The user's picture behind the tree while it exists; the built-in one otherwise.
            if (m_engine.Settings()->TreeBkStyle == 1) LoadTreeBackground();
            // In tree mode each stored group gets its header here, before buddies are added, so
            // groups without members are included.
            if (m_engine.Settings()->MembersShowMode == 1) {
                for (const BuddyGroupRecord& group : m_engine.Settings()->MemberGroups)
                    m_tree->InsertGroupNode(group.name, group.memberCount, group.collapsed, TRUE);
            }
        }
    }
    // Missing settings count as list mode, so one view is visible in any case.
    const BOOL treeMode = m_engine.Settings() != nullptr && m_engine.Settings()->MembersShowMode == 1;
    m_tree->setVisible(treeMode);
    m_list->setVisible(!treeMode);
    // Making child widgets sends the panel no resize event, so the new views are placed by its
    // present size.
    LayOutViews(width(), height());
}

void CBuddyPanelDlg::SizeListColumns()
{
    if (m_list == nullptr || m_engine.Settings() == nullptr) return;
    if (m_engine.Settings()->AutoWidth != 0) {
        m_list->AutoSizeColumns();
        return;
    }
    const int widths[] = {m_engine.Settings()->SENDNICKNAME_STR, m_engine.Settings()->SENDHOSTNAME_STR,
                          m_engine.Settings()->SENDUSERNAME_STR, m_engine.Settings()->SENDGROUPNAME_STR,
                          m_engine.Settings()->SENDTYPENAME_STR, m_engine.Settings()->SENDIPADDR_STR};
    m_list->SetColumnWidths(widths);
}

// Runs from CreateViews, OnInitDialog and each resize, and tolerates parts not yet made. With a
// 16-pixel strip and a panel of 240 by 500, the strip starts at y 484 and the view above it is 484
// high.
void CBuddyPanelDlg::LayOutViews(int width, int height)
{
    // The strip lies along the bottom edge, just above the captions of the later folders.
    if (m_toolStrip != nullptr) m_toolStrip->setGeometry(0, height - kToolStripHeight, width, kToolStripHeight);
    // The strip is already placed by now, so it follows the bottom edge even without settings; the
    // views then keep their geometry.
    if (m_engine.Settings() == nullptr) return;
    // Only one view is given the new size. The other keeps its old geometry, so changing the mode
    // calls for another layout.
    if (m_engine.Settings()->MembersShowMode != 0 && m_tree != nullptr) {
        m_tree->setGeometry(0, 0, width, height - kToolStripHeight);
    } else if (m_list != nullptr) {
        m_list->setGeometry(0, 0, width, height - kToolStripHeight);
        // Automatic widths are fitted again whenever the list is laid out; stored widths are left
        // alone.
        if (m_engine.Settings()->AutoWidth != 0) m_list->AutoSizeColumns();
    }
}

// Returning true ends the event here, so the list's own handling of the double click or right
// click does not run as well. Everything else passes on to QWidget.
bool CBuddyPanelDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list != nullptr && watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            OnListDblClk();
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            OnListRightClick(static_cast<QContextMenuEvent*>(event)->pos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CBuddyPanelDlg::OnListDblClk()
{
    if (m_list == nullptr) return;
    // Any selected cell marks its row: the list may select single cells.
    const QModelIndexList rows = m_list->selectionModel()->selectedIndexes();
    if (rows.isEmpty()) return;
    // selectedIndexes promises no order, so the topmost row is searched for: with rows 7, 3 and 5
    // selected, the chat of row 3 opens.
    const auto first =
        std::min_element(rows.begin(), rows.end(),
                         [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // A row's item data is the address of its BuddyRecord, so a row must not outlive the record it
    // points to.
    OpenChatWith(reinterpret_cast<BuddyRecord*>(m_list->GetItemData(first->row())));
}

void CBuddyPanelDlg::SendDroppedFiles(BuddyRecord* buddy, const std::vector<DroppedFile>& files)
{
    CChatDlg* chat = OpenChatWith(buddy);
    // If no chat opens, the dropped files are not queued anywhere.
    if (chat == nullptr) return;
    chat->QueueSendFiles(files);
    // Filled after queueing, so that the window's list includes the files just added.
    chat->FillSendFileList(TRUE);
}

void CBuddyPanelDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOutViews(event->size().width(), event->size().height());
}
