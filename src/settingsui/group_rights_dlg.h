#pragma once
// The dialog "组权限及其它设置": the rights of one or several buddy groups, each right with its own
// "自定义设置" switch that makes the group's value replace the system setting (shown greyed while
// off), and for one group its address range. It only reads and writes m_rights; its opener takes them
// from and back to the groups.
#include "common/settings_records.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QDialog>

#include <string>
#include <vector>

class CSettings;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CBuddyGroupRightsDlg : public QDialog, public MessageWindow {
public:
    explicit CBuddyGroupRightsDlg(QWidget* parent = nullptr);
    ~CBuddyGroupRightsDlg() override;
    int DoModal();
    // Shows m_strNames and m_rights (DoModal does it first).
    void OnInitDialog();
    void OnOK();
    void RefreshControls();
    void OnBrowseSound();
    void OnClearRange();

    const CSettings* m_pSettings = nullptr;
    std::string m_strNames;         // the name line: the groups edited
    std::string m_strGroupName;     // the one group edited; empty for several
    BOOL m_bSeveralGroups = FALSE;  // the address range is neither shown for editing nor checked
    BuddyGroupRecord m_rights;      // the rights words, sound file, automatic receipt and range

private:
    struct RightRow {
        int ownWord;  // the override word, -1 for a right that always applies
        int valueWord;
        QCheckBox* own;
        QCheckBox* value;
    };
    void ShowRights();
    void ReadRights();
    // An address typed into one field gives the other its first three numbers.
    void CopyNetwork(QLineEdit* from, QLineEdit* to);

    std::vector<RightRow> m_rows;
    QCheckBox* m_ownAutoReceive;
    QCheckBox* m_autoReceive;
    QLineEdit* m_soundFile;
    QPushButton* m_browseSound;
    QLineEdit* m_rangeFrom;
    QLineEdit* m_rangeTo;
};

// The group other than `self` (at a position above 0) whose address range holds one of the bounds;
// empty when none does.
std::string OverlappingRangeGroup(const CSettings& settings, const std::string& self, DWORD from, DWORD to);

// The value of a right word that the system settings give while a group does not set its own.
int SystemRightValue(const CSettings& settings, int valueWord);
// The address `edited` with the fourth number of `other`, unless that is 0.
DWORD AddressOnSameNetwork(DWORD edited, DWORD other);
