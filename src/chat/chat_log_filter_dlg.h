#pragma once
// The filter dialog "设置过滤条件" of the one-to-one window's history: which names of a record must
// equal the peer's and how far back to go. The caller fills m_filter before DoModal and reads it after
// IDOK. The group window's filter uses the same date choices (ChatLogRangeBox).
#include "chat/chat_history.h"
#include "platform/win_types.h"

#include <QDialog>
#include <QGroupBox>

#include <array>

class QCheckBox;
class QRadioButton;

// The box "日期过滤条件" with the five ranges as radio buttons 1162 to 1166, today first.
class ChatLogRangeBox : public QGroupBox {
public:
    explicit ChatLogRangeBox(QWidget* parent);
    int Range() const;
    void SetRange(int range);

private:
    std::array<QRadioButton*, 5> m_buttons{};
};

class CChatLogFilterDlg : public QDialog {
public:
    explicit CChatLogFilterDlg(QWidget* parent = nullptr);
    int DoModal();

    ChatHistoryFilter m_filter;

private:
    QCheckBox* m_groupEqual;
    QCheckBox* m_hostEqual;
    QCheckBox* m_ipEqual;
    QCheckBox* m_loginEqual;
    QCheckBox* m_userEqual;
    QCheckBox* m_macEqual;
    ChatLogRangeBox* m_range;
};
