#pragma once
// Page "个人资料设置": what peers see of the user: the announced name, the group name, the signature,
// the face icon, and the head and personal pictures. A picture set or removed reaches the settings at
// once (stored with their next save); the texts and the face on OK. Any change refreshes the buddy
// list after OK, so the user is announced anew.
#include "settingsui/personal_pictures.h"
#include "settingsui/settings_page.h"

#include <array>

class CImageComboBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CPersonalInfoPage : public CSettingsPage {
public:
    explicit CPersonalInfoPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;
    // "设置": the chosen file becomes the picture; "取消": the picture is removed.
    void SetPicture(PersonalPictureKind kind);
    void RemovePicture(PersonalPictureKind kind);

private:
    std::vector<BYTE>& StoredPicture(PersonalPictureKind kind);
    void ShowPicture(PersonalPictureKind kind);

    QLineEdit* m_name;
    QComboBox* m_group;
    QLineEdit* m_signature;
    CImageComboBox* m_face;
    std::array<QLabel*, 2> m_pictures{};  // head, personal
};
