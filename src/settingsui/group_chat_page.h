#pragma once
// Page "群设置": membership in group chat rooms, their notices and pictures, the default handling of a
// room's messages and their sound. "不允许别人加我到群中" is also a bit of the status announced to peers.
#include "settingsui/settings_page.h"

class QButtonGroup;
class QLineEdit;

class CGroupChatPage : public CSettingsPage {
public:
    explicit CGroupChatPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;

private:
    std::vector<BoundCheck> m_checks;
    QButtonGroup* m_messageMode;
    QLineEdit* m_soundFile;
};
