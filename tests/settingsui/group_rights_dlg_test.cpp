// The rights dialog of buddy groups: a right the group does not set itself shows the system's value
// greyed, the pop-up for files needs "only notify", the sound follows its own switch, and the two
// address fields keep one network.
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "settingsui/group_rights_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

class GroupRightsDlgTest : public ::testing::Test {
protected:
    GroupRightsDlgTest()
    {
        settings.ResetToDefaults();
        dialog.m_pSettings = &settings;
    }
    void Open()
    {
        dialog.m_strNames = "同事";
        dialog.m_strGroupName = "同事";
        dialog.OnInitDialog();
    }
    QCheckBox* Box(int id) { return static_cast<QCheckBox*>(DialogControl(&dialog, id)); }
    QLineEdit* Edit(int id) { return static_cast<QLineEdit*>(DialogControl(&dialog, id)); }

    CSettings settings{0, 0};
    CBuddyGroupRightsDlg dialog;
};

TEST_F(GroupRightsDlgTest, ARightWithoutItsOwnSwitchShowsTheSystemValueGreyed)
{
    const struct {
        DWORD status;  // StatusValue
        int ownId, valueId;
        bool shown;
    } cases[] = {
        {0x00, 1208, 1209, true},  {0x04, 1208, 1209, false},  // remote assistance, bit 4
        {0x08, 1210, 1158, false}, {0x20, 1212, 1052, false},  // voice 8, rooms 32
        {0x10, 1211, 1051, false}, {0x04, 1210, 1158, true},   // pictures 16
    };
    for (const auto& c : cases) {
        settings.StatusValue = c.status;
        dialog.m_rights = BuddyGroupRecord{};
        dialog.m_rights.OptionWord(3) = 1;  // the group's own values, unused while the switch is off
        dialog.m_rights.OptionWord(9) = 1;
        Open();
        EXPECT_EQ(Box(c.valueId)->isChecked(), c.shown) << c.valueId << " " << c.status;
        EXPECT_FALSE(Box(c.valueId)->isEnabled()) << c.valueId;
        Box(c.ownId)->click();
        EXPECT_TRUE(Box(c.valueId)->isEnabled()) << c.valueId;
    }
    // Settings values stand in for the notices, the shake, spam and the sound.
    settings.NoTice = 0;
    settings.StopRubbish = 1;
    dialog.m_rights = BuddyGroupRecord{};
    Open();
    EXPECT_FALSE(Box(1060)->isChecked());
    EXPECT_TRUE(Box(1167)->isChecked());
}

TEST_F(GroupRightsDlgTest, ThePopUpForFilesNeedsOnlyNotifyAndTheSoundItsOwnSwitch)
{
    dialog.m_rights = BuddyGroupRecord{};
    dialog.m_rights.ownNoPopup = 1;
    dialog.m_rights.noPopup = 1;
    dialog.m_rights.ownFilePopup = 1;
    dialog.m_rights.autoReceive = 10;
    CopyStringN(dialog.m_rights.soundFile, "/home/me/ding.wav", static_cast<int>(sizeof dialog.m_rights.soundFile));
    CopyStringN(settings.SOUNDFILE_STR, "/usr/share/sounds/msg.wav", static_cast<int>(sizeof settings.SOUNDFILE_STR));
    Open();
    EXPECT_TRUE(Box(1070)->isEnabled());
    Box(1068)->click();  // only notify off
    EXPECT_FALSE(Box(1070)->isEnabled());
    // 10: the own switch on, the value off.
    EXPECT_TRUE(Box(1066)->isChecked());
    EXPECT_FALSE(Box(1168)->isChecked());
    // The sound without its own switch: the system's file, greyed with its button.
    EXPECT_EQ(EditText(Edit(1073)), "/usr/share/sounds/msg.wav");
    EXPECT_FALSE(Edit(1073)->isEnabled());
    EXPECT_FALSE(DialogControl(&dialog, 1001)->isEnabled());
    Box(1071)->click();
    EXPECT_TRUE(Edit(1073)->isEnabled());
    EXPECT_TRUE(DialogControl(&dialog, 1001)->isEnabled());
    Box(1168)->setChecked(true);
    dialog.OnOK();
    EXPECT_EQ(dialog.m_rights.autoReceive, 11);
    EXPECT_EQ(dialog.m_rights.ownSound, 1);
}

TEST_F(GroupRightsDlgTest, TheAddressFieldsShareTheirNetworkAndClearTogether)
{
    const struct {
        DWORD edited, other, expected;
    } cases[] = {
        {0xC0A8010A, 0x00000000, 0xC0A8010A},  // an empty other field takes the whole address
        {0xC0A8010A, 0x0A000014, 0xC0A80114},  // its own fourth number is kept
        {0xC0A80200, 0xC0A80133, 0xC0A80233},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressOnSameNetwork(c.edited, c.other), c.expected) << std::hex << c.edited;

    dialog.m_rights = BuddyGroupRecord{};
    dialog.m_rights.ipFrom = 0xC0A80101;
    dialog.m_rights.ipTo = 0xC0A80164;
    Open();
    static_cast<QPushButton*>(DialogControl(&dialog, 1002))->click();  // 清空IP范围
    dialog.OnOK();
    EXPECT_EQ(dialog.m_rights.ipFrom, 0u);
    EXPECT_EQ(dialog.m_rights.ipTo, 0u);
}

}  // namespace
