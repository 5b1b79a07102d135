/*
 * Builds the controls for presence, receiving, automatic refresh and idle status, fills them from
 * CSettings and writes them back on Apply. Plain switches travel through m_checks, which ties each
 * box to a settings member, while the rest are copied one by one. Apply checks both number fields
 * first, then compares the old settings with the new ones before overwriting them, because the
 * timer, the idle check and m_bRefresh depend on what changed. Load has to run before Apply, or
 * the controls' initial state would replace the stored settings.
 */
#include "settingsui/function_page.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "platform/text_encoding.h"
#include "settingsui/function_page_rules.h"
#include "settingsui/path_field.h"
#include "settingsui/settings_dlg_links.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Position i here, in kStatusSwitchTexts and in kFunctionStatusBits means the same switch, so the
// three lists must change together.
constexpr int kStatusSwitchIds[] = {1155, 1156, 1157, 1158, 1165};
constexpr const char* kStatusSwitchTexts[] = {
    "上线时通知其他用户", "下线时通知其他用户", "允许其他用户发出远程协助请求", "允许其他用户发出语音对话请求",
    "接收其他用户发出的表情和图片",
};
// OptChangeStauts stores the position in this list, so reordering the entries would change the
// meaning of settings already saved.
constexpr const char* kIdleStatuses[] = {"暂离", "用餐", "开会", "来客", "出去", "回家", "很困", "工作", "隐身"};
constexpr int kHighestRefreshMinutes = 100000;
constexpr int kLowestIdleMinutes = 2;
constexpr int kHighestIdleMinutes = 1000000;

QLineEdit* NumberField(QWidget* page, int id)
{
    QLineEdit* edit = DialogEdit(page, id, 10);
    edit->setMaximumWidth(80);
    return edit;
}

}  // namespace

CFunctionPage::CFunctionPage(QWidget* parent) : CSettingsPage(374, "功能设置", parent)
{
    auto* grid = new QGridLayout;
    m_showInputStatus = DialogCheckBox(this, 1161, "显示我的输入状态");
    grid->addWidget(m_showInputStatus, 0, 0);
    for (std::size_t i = 0; i < m_statusSwitches.size(); ++i) {
        m_statusSwitches[i] = DialogCheckBox(this, kStatusSwitchIds[i], kStatusSwitchTexts[i]);
        grid->addWidget(m_statusSwitches[i], static_cast<int>(1 + i / 2), static_cast<int>(i % 2));
    }
    m_checks = AddSettingChecks(this, grid, {
        {1164, "发送图片或表情时，压缩发送", &CSettings::SendBmpZip},
        {1126, "其他用户上线时,进行通知", &CSettings::NoTice},
        {1127, "其他用户下线时,进行通知", &CSettings::NoTice2},
        {1166, "不接收其他用户的所有消息 (所有用户为黑名单)", &CSettings::AllBlackList},
        {1167, "屏蔽垃圾信息", &CSettings::StopRubbish},
        {1168, "允许其他用户发送闪屏振动", &CSettings::ScreenShake},
        {1169, "允许自动接收对方发送过来的文件", &CSettings::AutoRecvFile},
        {1251, "保存的文件保存至以用户名、接收时间命名的文件夹中", &CSettings::AutoRecvPath},
    }, 2);
    // These are positions in the list just above. An entry inserted before them shifts both, and
    // UpdateDependentControls would then follow the wrong boxes.
    m_autoReceive = m_checks[6].box;
    m_autoReceiveFolders = m_checks[7].box;
    Body()->addLayout(grid);

    m_customPath = DialogCheckBox(this, 1267, "自定义自动接收文件路径");
    const PathField path = AddFolderField(this, 1268, 1087, 200);
    m_customPathEdit = path.edit;
    m_customPathBrowse = path.browse;
    path.row->insertWidget(0, m_customPath);
    Body()->addLayout(path.row);

    auto* refresh = new QHBoxLayout;
    m_autoRefresh = DialogCheckBox(this, 1254, "自动刷新");
    m_refreshMinutes = NumberField(this, 1255);
    refresh->addWidget(m_autoRefresh);
    refresh->addWidget(new QLabel(GbkToQString("自动刷新间隔时间(分)"), this));
    refresh->addWidget(m_refreshMinutes);
    refresh->addStretch();
    Body()->addLayout(refresh);

    auto* idle = new QHBoxLayout;
    m_autoStatus = DialogCheckBox(this, 1270, "在线状态时状态自动转换 空闲:");
    m_idleMinutes = NumberField(this, 1272);
    m_idleStatus = new QComboBox(this);
    m_idleStatus->setObjectName("1271");
    for (const char* status : kIdleStatuses)
        m_idleStatus->addItem(GbkToQString(status));
    idle->addWidget(m_autoStatus);
    idle->addWidget(m_idleMinutes);
    idle->addWidget(new QLabel(GbkToQString("分,状态"), this));
    idle->addWidget(m_idleStatus);
    idle->addStretch();
    Body()->addLayout(idle);

    m_noShowBlackUser = DialogCheckBox(this, 1170, "主界面用户列表中不显示已设置成黑名单的用户");
    Body()->addWidget(m_noShowBlackUser);

    // The clicked signal comes from the user and not from setChecked, which is why Load calls
    // UpdateDependentControls itself.
    for (QCheckBox* box : {m_autoReceive, m_customPath, m_autoRefresh, m_autoStatus})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateDependentControls(); });
}

void CFunctionPage::Load()
{
    m_showInputStatus->setChecked(m_pSettings->ShowInputStatus != 0);
    // The bits record refusals, so the box is the inverse: a set bit shows an unticked switch.
    for (std::size_t i = 0; i < m_statusSwitches.size(); ++i)
        m_statusSwitches[i]->setChecked((m_pSettings->StatusValue & kFunctionStatusBits[i]) == 0);
    LoadSettingChecks(m_checks, *m_pSettings);
    m_customPath->setChecked(m_pSettings->IsCustomFilePath != 0);
    SetEditText(m_customPathEdit, std::string(FixedFieldText(m_pSettings->CustomRecvPath)));
    m_autoRefresh->setChecked(m_pSettings->IsAutoRefresh != 0);
    SetNumberEdit(m_refreshMinutes, m_pSettings->AutoRefreshTime);
    m_autoStatus->setChecked(m_pSettings->AutoChangeStatus != 0);
    SetNumberEdit(m_idleMinutes, m_pSettings->ChangeStautsTime);
    const int choice = m_pSettings->OptChangeStauts;
    // A stored choice outside the list falls back to the first entry. With nine entries, 8 is kept
    // while 9 or -1 selects 0.
    m_idleStatus->setCurrentIndex(choice >= 0 && choice < m_idleStatus->count() ? choice : 0);
    m_noShowBlackUser->setChecked(m_pSettings->NoShowBlackUser != 0);
    UpdateDependentControls();
}

void CFunctionPage::UpdateDependentControls()
{
    // Only the enabled state changes here. Texts stay in their fields, so Apply still stores the
    // path and minutes of a switch that is off.
    m_autoReceiveFolders->setEnabled(m_autoReceive->isChecked());
    m_customPathEdit->setEnabled(m_customPath->isChecked());
    m_customPathBrowse->setEnabled(m_customPath->isChecked());
    m_refreshMinutes->setEnabled(m_autoRefresh->isChecked());
    m_idleMinutes->setEnabled(m_autoStatus->isChecked());
    m_idleStatus->setEnabled(m_autoStatus->isChecked());
}

BOOL CFunctionPage::Apply()
{
    int refreshMinutes = 0, idleMinutes = 0;
    // Both fields are read before the first setting is written, so a rejected number leaves the
    // settings untouched. They are read even while greyed, so their numbers must be in range with
    // the switches off too.
    if (!ReadNumberEdit(m_refreshMinutes, kLowestRefreshMinutes, kHighestRefreshMinutes, &refreshMinutes) ||
        !ReadNumberEdit(m_idleMinutes, kLowestIdleMinutes, kHighestIdleMinutes, &idleMinutes))
        return FALSE;
    CSettings& settings = *m_pSettings;
    settings.ShowInputStatus = m_showInputStatus->isChecked() ? 1 : 0;
    std::array<bool, 5> switchedOn{};
    for (std::size_t i = 0; i < switchedOn.size(); ++i)
        switchedOn[i] = m_statusSwitches[i]->isChecked();
    // Kept in a local variable first, because the old word is still needed to see whether anything
    // changed.
    const DWORD status = StatusWithSwitches(settings.StatusValue, switchedOn);
    // Peers learn a changed status from the refresh that follows OK.
    if (status != settings.StatusValue) m_bRefresh = TRUE;
    settings.StatusValue = status;
    ApplySettingChecks(m_checks, settings);

    const bool refreshOn = m_autoRefresh->isChecked();
    const bool hasOwner = m_pLinks != nullptr && m_pLinks->setAutoRefreshTimer != nullptr;
    // The plan compares the stored switch and minutes with the page's, so it must be made before
    // the two assignments below. Going from 30 to 45 minutes with the switch left on gives rearm,
    // and the owner receives 45.
    const AutoRefreshPlan plan =
        PlanAutoRefresh(settings.IsAutoRefresh != 0, settings.AutoRefreshTime, refreshOn, refreshMinutes, hasOwner);
    // An interval of 0 is how a stop is passed to the same callback that starts the timer.
    if (hasOwner && plan.stop) m_pLinks->setAutoRefreshTimer(0);
    if (hasOwner && plan.rearm) m_pLinks->setAutoRefreshTimer(plan.storedMinutes);
    settings.IsAutoRefresh = refreshOn ? 1 : 0;
    settings.AutoRefreshTime = plan.storedMinutes;

    settings.IsCustomFilePath = m_customPath->isChecked() ? 1 : 0;
    CopyStringN(settings.CustomRecvPath, EditText(m_customPathEdit).c_str(), sizeof settings.CustomRecvPath);

    const bool idleOn = m_autoStatus->isChecked();
    // The callback hears only about a flipped switch; new minutes or a new status alone do not
    // call it. The comparison needs the old AutoChangeStatus, so it stays above the assignment.
    if (idleOn != (settings.AutoChangeStatus != 0) && m_pLinks != nullptr && m_pLinks->setIdleCheck)
        m_pLinks->setIdleCheck(idleOn);
    settings.AutoChangeStatus = idleOn ? 1 : 0;
    settings.ChangeStautsTime = idleMinutes;
    settings.OptChangeStauts = m_idleStatus->currentIndex();

    const int hideBlack = m_noShowBlackUser->isChecked() ? 1 : 0;
    // The refresh is requested only on a real change, so an unchanged box leaves m_bRefresh as it
    // was.
    if (hideBlack != settings.NoShowBlackUser) {
        settings.NoShowBlackUser = hideBlack;
        m_bRefresh = TRUE;
    }
    return TRUE;
}
