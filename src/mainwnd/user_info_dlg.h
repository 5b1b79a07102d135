#pragma once
// The window "用户资料": a read-only snapshot of one online buddy (its names, groups, address,
// identity, personal text and the contact fields of its memo record). Several may be open at once;
// each frees itself when closed.
#include "platform/message_window.h"

#include <QDialog>

#include <array>
#include <string>

struct BuddyRecord;
class CSettings;

// The texts of the window's fifteen fields in control order (1078 to 1092).
inline constexpr int kUserInfoFields = 15;
using UserInfoTexts = std::array<std::string, kUserInfoFields>;
UserInfoTexts DescribeUserInfo(const BuddyRecord& buddy, const CSettings* settings);

class CUserInfoDlg : public QDialog, public MessageWindow {
public:
    explicit CUserInfoDlg(const UserInfoTexts& texts);
    ~CUserInfoDlg() override;
};
