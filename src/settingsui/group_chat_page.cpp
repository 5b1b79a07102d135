/*
 * Shows the group chat settings and writes them back on Apply. Boxes bound through m_checks are
 * loaded and stored as a set, while the message mode and sound path are copied separately. Apply
 * finally mirrors QunNoAdd into a bit of StatusValue, so the two agree after each Apply.
 */
#include "settingsui/group_chat_page.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "net/message_commands.h"
#include "platform/text_encoding.h"
#include "settingsui/path_field.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kMessageModes[] = {
    "接收并提示信息", "自动弹出消息", "消息来时只显示消息数目", "消息框提示信息内容", "阻止一切该群的消息",
};
// The object name is this number plus the position, while the button group uses the position
// alone, which is what QunMsgOpt stores. The third mode is named 1204 and stored as 2.
constexpr int kFirstModeId = 1202;

}  // namespace

CGroupChatPage::CGroupChatPage(QWidget* parent)
    : CSettingsPage(373, "群设置", parent), m_messageMode(new QButtonGroup(this))
{
    auto* grid = new QGridLayout;
    m_checks = AddSettingChecks(this, grid, {
        {1199, "不允许别人加我到群中", &CSettings::QunNoAdd},
        {1200, "有用户加入群或退出群时,进行通知", &CSettings::QunNotice},
        {1201, "不接收来自群内的图片", &CSettings::QunNoRecvBmp},
    });
    Body()->addLayout(grid);

    auto* modes = new QGroupBox(GbkToQString("群消息默认设置"), this);
    auto* modeColumn = new QVBoxLayout(modes);
    int mode = 0;
    for (const char* text : kMessageModes) {
        auto* radio = new QRadioButton(GbkToQString(text), modes);
        radio->setObjectName(QString::number(kFirstModeId + mode));
        m_messageMode->addButton(radio, mode++);
        modeColumn->addWidget(radio);
    }
    Body()->addWidget(modes);

    auto* sound = new QGridLayout;
    // Joined to m_checks so that Load and Apply treat the sound box like the boxes above.
    m_checks.push_back(AddSettingChecks(this, sound, {{1075, "收到消息时发出声音", &CSettings::NOQUNBEEP_STR}}).front());
    const PathField file = AddPathField(this, 1057, 1010, 258, kWaveFileFilter);
    file.row->insertWidget(0, new QLabel(GbkToQString("声音路径名:"), this));
    sound->addLayout(file.row, NextGridRow(sound), 0);
    m_soundFile = file.edit;
    Body()->addLayout(sound);
}

void CGroupChatPage::Load()
{
    LoadSettingChecks(m_checks, *m_pSettings);
    // A stored mode without a matching button yields null, and the selection then stays as it is.
    if (QAbstractButton* radio = m_messageMode->button(m_pSettings->QunMsgOpt)) radio->setChecked(true);
    SetEditText(m_soundFile, std::string(FixedFieldText(m_pSettings->QUNSOUNDFILE_STR)));
}

BOOL CGroupChatPage::Apply()
{
    ApplySettingChecks(m_checks, *m_pSettings);
    // checkedId is -1 when no mode is selected; the stored mode is kept then.
    if (m_messageMode->checkedId() >= 0) m_pSettings->QunMsgOpt = m_messageMode->checkedId();
    CopyStringN(m_pSettings->QUNSOUNDFILE_STR, EditText(m_soundFile).c_str(), sizeof m_pSettings->QUNSOUNDFILE_STR);
    // Must follow ApplySettingChecks, which has just brought QunNoAdd up to date from its box.
    if (m_pSettings->QunNoAdd != 0)
        m_pSettings->StatusValue |= kStatusRefusesGroupAdd;
    else
        m_pSettings->StatusValue &= ~kStatusRefusesGroupAdd;
    return TRUE;
}
