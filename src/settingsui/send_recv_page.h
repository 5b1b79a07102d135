#pragma once
// Page "发送接收设置": how received messages pop up or sound, what Send closes, read receipts and the
// automatic reply. It only moves values between its controls and the settings.
#include "settingsui/settings_page.h"

class QLineEdit;

class CSendRecvPage : public CSettingsPage {
public:
    explicit CSendRecvPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;
    // "有要接收的文件时，自动弹出信息" is offered only while messages do not pop up by themselves.
    void UpdatePopupControls();

private:
    std::vector<BoundCheck> m_checks;
    QCheckBox* m_noPopup;
    QCheckBox* m_filePopup;
    QLineEdit* m_soundFile;
    QLineEdit* m_shakeSoundFile;
    QLineEdit* m_reply;
};
