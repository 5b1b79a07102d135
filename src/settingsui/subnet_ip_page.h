#pragma once
// Page "网段好友IP设置": the other-subnet list and the dial-up switch. OK hands the list to the
// settings, which rebuild their addresses; the frame saves and refreshes when the list changed.
#include "settingsui/settings_page.h"

class CSubnetIpEditor;

class CSubnetIpPage : public CSettingsPage {
public:
    explicit CSubnetIpPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;

    CSubnetIpEditor* m_editor;

private:
    QCheckBox* m_dialUp;
};
