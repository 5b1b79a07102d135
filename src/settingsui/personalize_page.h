#pragma once
// Page "个性设置": display and behaviour preferences and how long each kind of notice stays. OK
// regroups the buddy view at once when "我的好友组下自动分组" changed.
#include "settingsui/settings_page.h"

#include <array>

class QLineEdit;

class CPersonalizePage : public CSettingsPage {
public:
    explicit CPersonalizePage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;

private:
    std::vector<BoundCheck> m_checks;  // the values that only take the box
    QCheckBox* m_noHostIfMemo;
    QCheckBox* m_smallSelLarge;
    QCheckBox* m_autoGroup;
    std::array<QLineEdit*, 8> m_delays{};
};
