// Files dropped on the buddy tree: on a buddy's row they join the files to send in its chat window, on
// a group header those of the multi-person window with that group chosen.
#include "controls/dropped_files.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/file_send_target.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

void CBuddyTreeCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CBuddyTreeCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CBuddyTreeCtrl::dropEvent(QDropEvent* event)
{
    HTREEITEM row = HitTest(event->position().toPoint());
    if (row == nullptr || m_pPanel == nullptr) return;
    const std::vector<DroppedFile> files = GatherDroppedFiles(*event->mimeData());
    if (files.empty()) return;
    event->acceptProposedAction();
    if (BuddyRecord* buddy = BuddyOfItem(row))
        m_pPanel->SendDroppedFiles(buddy, files);
    else
        SendFilesInMultiChat(*m_pPanel, FileSendTargetOfGroupHeader(row), files);
}
