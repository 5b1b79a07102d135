#pragma once
// The date filter "设置过滤条件" of the group window's chat log: how far back the room's records go.
// The caller reads m_range after IDOK.
#include "platform/win_types.h"

#include <QDialog>

class ChatLogRangeBox;

class CGroupLogFilterDlg : public QDialog {
public:
    explicit CGroupLogFilterDlg(QWidget* parent = nullptr);
    int DoModal();

    int m_range = 0;

private:
    ChatLogRangeBox* m_box;
};
