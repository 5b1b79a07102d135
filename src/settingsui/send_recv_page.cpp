/*
 * Binds the page's switches, two sound files and the automatic reply to the settings. The
 * constructor collects the switches in m_checks, which Load and Apply hand over as a whole, so a
 * switch added to that list needs no code in either. One box depends on another: m_filePopup is
 * usable only while m_noPopup is checked.
 */
#include "settingsui/send_recv_page.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "platform/text_encoding.h"
#include "settingsui/path_field.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Limits the two sound paths and also the reply text.
constexpr std::size_t kMaxPathBytes = 258;

}  // namespace

CSendRecvPage::CSendRecvPage(QWidget* parent) : CSettingsPage(372, "发送接收设置", parent)
{
    auto* grid = new QGridLayout;
    m_checks = AddSettingChecks(this, grid, {
        {1069, "只提示消息，不自动弹出收到信息", &CSettings::NOPOPUPCHECK_STR},
        {1070, "有要接收的文件时，自动弹出信息", &CSettings::FilePopup},
        {1054, "只提示不自动弹出消息时,以消息框提示信息内容", &CSettings::MsgShowTipWnd},
        {1051, "离线状态时不自动弹出收到信息", &CSettings::ABSENCENONPOPUP_STR},
        {1052, "同一人聊天,按发送后同时关闭对话框", &CSettings::SingleChatCloseWnd},
        {1053, "多人聊天时,按发送后同时关闭对话框", &CSettings::MutiChatCloseWnd},
        {1168, "关闭聊天对话框时清空接收框中内容", &CSettings::CloseClearContent},
        {1242, "关闭对话框后自动释放对话框资源", &CSettings::CloseDialogDeleteRes},
        {1243, "使用消息盒子(任务栏处以消息盒子显示未读信息)", &CSettings::ShowRecvMsgBox},
        {1089, "闪屏振动时,消息框提示", &CSettings::ShakeMsgTip},
        {1090, "对方打开消息(发送回执)时,消息框提示", &CSettings::OPenMsgTip},
        {1091, "对方发送过来的消息需要回执时,发送已打开消息(回执)", &CSettings::SendOpenMsg},
        {1092, "对方打开消息时,进行通知(要求发送回执)", &CSettings::SendRecvMsg},
    });
    // Taken by position, so the entries 1069 and 1070 must stay first and second in the table.
    m_noPopup = m_checks[0].box;
    m_filePopup = m_checks[1].box;
    Body()->addLayout(grid);
    // Each sound's switch stands over its file.
    const auto addSound = [this, grid](const SettingCheck& check, int editId, int buttonId) {
        // One check goes in and one comes back; adding it to m_checks lets Load and Apply cover it
        // like those of the table.
        const std::vector<BoundCheck> box = AddSettingChecks(this, grid, {check});
        m_checks.push_back(box.front());
        const PathField field = AddPathField(this, editId, buttonId, kMaxPathBytes, kWaveFileFilter);
        // The next row is asked for only after the check box has taken its own, which puts the
        // path beneath it.
        grid->addLayout(field.row, NextGridRow(grid), 0);
        return field.edit;
    };
    m_soundFile = addSound({1071, "收到消息时发出声音", &CSettings::NOBEEP_STR}, 1050, 1001);
    m_shakeSoundFile = addSound({1086, "闪屏振动声音", &CSettings::NOSHAKEBEEP_STR}, 1087, 1088);
    m_checks.push_back(AddSettingChecks(this, grid, {{1066, "离线时使用自动回复", &CSettings::AutoReply}}).front());
    auto* reply = new QHBoxLayout;
    reply->addWidget(new QLabel(GbkToQString("回复内容:"), this));
    m_reply = DialogEdit(this, 1238, kMaxPathBytes);
    reply->addWidget(m_reply, 1);
    grid->addLayout(reply, NextGridRow(grid), 0);
    connect(m_noPopup, &QCheckBox::clicked, this, [this] { UpdatePopupControls(); });
}

void CSendRecvPage::Load()
{
    LoadSettingChecks(m_checks, *m_pSettings);
    SetEditText(m_soundFile, std::string(FixedFieldText(m_pSettings->SOUNDFILE_STR)));
    SetEditText(m_shakeSoundFile, std::string(FixedFieldText(m_pSettings->SHAKESOUNDFILE_STR)));
    SetEditText(m_reply, m_pSettings->StrReply);
    // The box's clicked signal comes from the user's clicks and not from setChecked, so the
    // dependent box has to be brought up to date here by hand.
    UpdatePopupControls();
}

void CSendRecvPage::UpdatePopupControls()
{
    // Disabling changes only whether the box can be used; its tick stays as it was.
    m_filePopup->setEnabled(m_noPopup->isChecked());
}

BOOL CSendRecvPage::Apply()
{
    ApplySettingChecks(m_checks, *m_pSettings);
    // The limit is the size of the target field, so the copy cannot run past it. The path is
    // stored as typed, without a check that the file exists.
    CopyStringN(m_pSettings->SOUNDFILE_STR, EditText(m_soundFile).c_str(), sizeof m_pSettings->SOUNDFILE_STR);
    CopyStringN(m_pSettings->SHAKESOUNDFILE_STR, EditText(m_shakeSoundFile).c_str(),
                sizeof m_pSettings->SHAKESOUNDFILE_STR);
    // StrReply is assigned whole, with no fixed field to fit into.
    m_pSettings->StrReply = EditText(m_reply);
    return TRUE;
}
