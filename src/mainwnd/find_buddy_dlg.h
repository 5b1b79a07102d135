#pragma once
// The small modeless dialog "查找": finds a buddy by typed text in the fields ticked. Over the buddy
// tree it moves the selection down to the next matching buddy; over a list it selects every matching
// row. Closing only hides it: text, history and ticks stay for the next opening.
#include "mainwnd/buddy_find.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <array>

class CBuddyTreeCtrl;
class CSkinListCtrl;
class QCheckBox;
class QComboBox;
class QPushButton;

class CFindBuddyDlg : public QDialog, public MessageWindow {
public:
    explicit CFindBuddyDlg(QWidget* parent = nullptr);
    ~CFindBuddyDlg() override;

    // Set by the owner before showing: the view to search and which one (0 the list, else the tree).
    CSkinListCtrl* m_pList = nullptr;
    CBuddyTreeCtrl* m_pTree = nullptr;
    int m_nMode = 0;

    // Button "查找": searches with the ticked fields and remembers the text.
    void OnOK();
    // Shows the dialog in front with the text box focused.
    void ShowInFront();

    FindFieldOptions m_options;
    QComboBox* m_textBox;                    // control 1045
    std::array<QCheckBox*, 5> m_fieldBoxes;  // controls 1046 to 1050
    QPushButton* m_findButton;               // control 1
    QPushButton* m_closeButton;              // control 2

private:
    void ReadOptions();
    void FindInTree(const std::string& key);
    void FindInList(const std::string& key);
    void RememberText(const std::string& typed);
};
