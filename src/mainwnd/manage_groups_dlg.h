#pragma once
// The dialog "管理组": the whole list of buddy groups at once. Groups are added, renamed, deleted,
// merged, moved up and down, given rights, and filled with many buddies in one step; every change goes
// straight into the settings' group list and the buddy tree.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <vector>

class CBuddyPanelDlg;
class QListWidget;

class CManageGroupsDlg : public QDialog, public MessageWindow {
public:
    explicit CManageGroupsDlg(QWidget* parent = nullptr);
    ~CManageGroupsDlg() override;
    int DoModal();

    void OnAdd();
    void OnRename();
    void OnDelete();
    void OnMerge();
    void OnMoveUp();
    void OnMoveDown();
    void OnRights();
    void OnBatchGrouping();

    CBuddyPanelDlg* m_pPanel = nullptr;  // set by the opener
    QListWidget* m_list;                 // control 1081: one row per group, clicks toggle rows

private:
    void FillList();
    // The selected rows, ascending, each inside the list.
    std::vector<int> Selection() const;
    void Move(int direction);
    int Ask(const std::string& text);
    void Tell(const std::string& text);
};
