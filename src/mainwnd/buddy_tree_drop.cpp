// Files dropped on the buddy tree: on a buddy's row they join the files to send in its chat window.
#include "controls/dropped_files.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"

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
    auto* buddy = reinterpret_cast<BuddyRecord*>(GetItemData(row));
    // A group header would hand the files to the multi-person window, which the program lacks yet.
    if (buddy == nullptr || m_pPanel == nullptr) return;
    const std::vector<DroppedFile> files = GatherDroppedFiles(*event->mimeData());
    if (files.empty()) return;
    event->acceptProposedAction();
    m_pPanel->SendDroppedFiles(buddy, files);
}
