#pragma once
// Page "功能设置": what the own presence announces, which requests peers may make, pictures, the black
// list and spam filter, shakes, automatic receiving, the automatic refresh and the idle status. OK
// re-arms the refresh timer and the idle check of the running program.
#include "settingsui/settings_page.h"

#include <array>

class QComboBox;
class QLineEdit;

class CFunctionPage : public CSettingsPage {
public:
    explicit CFunctionPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;
    // Each dependent control is offered only while its switch is ticked.
    void UpdateDependentControls();

private:
    std::array<QCheckBox*, 5> m_statusSwitches{};
    std::vector<BoundCheck> m_checks;
    QCheckBox* m_showInputStatus;
    QCheckBox* m_autoReceive;
    QCheckBox* m_autoReceiveFolders;
    QCheckBox* m_customPath;
    QLineEdit* m_customPathEdit;
    QWidget* m_customPathBrowse;
    QCheckBox* m_autoRefresh;
    QLineEdit* m_refreshMinutes;
    QCheckBox* m_autoStatus;
    QLineEdit* m_idleMinutes;
    QComboBox* m_idleStatus;
    QCheckBox* m_noShowBlackUser;
};
