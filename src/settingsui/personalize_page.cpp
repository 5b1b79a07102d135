/*
 * Ties the page's check boxes and its eight delay edits to the settings. Boxes whose value only
 * has to be stored are bound to a settings member in a table and handled together through
 * m_checks; three others are handled one by one, because a change in them also concerns the buddy
 * tree. Apply reads the delays before it stores anything, then stores the values and calls the
 * links.
 */
#include "settingsui/personalize_page.h"

#include "common/settings.h"
#include "controls/dialog_fields.h"
#include "platform/text_encoding.h"
#include "settingsui/settings_dlg_links.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <climits>

namespace {

// The label at index i belongs to the edit with id kFirstDelayId + i and to InfoDelayTime[i], so
// the order must not change on its own. The eight edits use the ids 1259 to 1266, and the check
// boxes go on at 1267.
constexpr const char* kDelayLabels[] = {
    "上线通知提示:", "下线通知提示:", "消息打开通知:", "闪屏振动通知:",
    "自动接收文件通知提示:", "屏蔽信息内容通知提示:", "对方发送内容提示通知提示:", "群消息通知提示:",
};
constexpr int kFirstDelayId = 1259;

}  // namespace

CPersonalizePage::CPersonalizePage(QWidget* parent) : CSettingsPage(547, "个性设置", parent)
{
    auto* grid = new QGridLayout;
    // These three are kept out of the table below because Apply needs their old value beside the
    // new one.
    m_noHostIfMemo = DialogCheckBox(this, 1046, "有备注名称时不显示主机名");
    m_smallSelLarge = DialogCheckBox(this, 1241, "小图标时选择中显示大图标状态");
    m_autoGroup = DialogCheckBox(this, 1244, "我的好友组下自动分组(如果您还没有对该用户进行自定义分组，将按对方组名自动分组)");
    grid->addWidget(m_noHostIfMemo, 0, 0);
    grid->addWidget(m_smallSelLarge, 0, 1);
    grid->addWidget(m_autoGroup, 1, 0, 1, 2);
    m_checks = AddSettingChecks(this, grid, {
        {1236, "搜索时显示搜索栏", &CSettings::ShowSearchWebBar},
        {1237, "主界面显示论坛栏(下次运行有效)", &CSettings::ShowBbsBar},
        {1243, "聊天对话框右上角显示Web内容(天气预报)", &CSettings::ChatShowWeb},
        {1257, "保存聊天对话框右侧窗口显示状态", &CSettings::SaveShowRightStatus},
        {1258, "保存聊天对话框高度", &CSettings::SaveChatDlgHeight},
        {1267, "允许与自己进行远程协助和语音对话", &CSettings::SelfTeleVoiceChat},
        {1269, "有要接收的文件时，不显示对方资料信息", &CSettings::NoShowInfoHaveFile},
        {1270, "拖曳文件发送时，无需点发送按钮，直接发送", &CSettings::DragSendFileDirect},
        {1271, "进入系统时，不提示未提醒的日程安排提醒", &CSettings::NoShowTimeOutDayTip},
        {1272, "重绘主界面和聊天对话框标题栏(下次运行有效)", &CSettings::DrawTitleBar},
    }, 2);
    Body()->addLayout(grid);

    auto* delays = new QGroupBox(GbkToQString("信息提示延迟时间设置(单位：秒)"), this);
    auto* delayGrid = new QGridLayout(delays);
    for (std::size_t i = 0; i < m_delays.size(); ++i) {
        m_delays[i] = DialogEdit(this, kFirstDelayId + static_cast<int>(i), 10);
        m_delays[i]->setMaximumWidth(60);
        // Two pairs of label and edit share a row: i = 5 gives row 2, with the label in column 2
        // and the edit in column 3.
        const int row = static_cast<int>(i / 2), column = static_cast<int>(i % 2) * 2;
        delayGrid->addWidget(new QLabel(GbkToQString(kDelayLabels[i]), delays), row, column);
        delayGrid->addWidget(m_delays[i], row, column + 1);
    }
    Body()->addWidget(delays);
}

void CPersonalizePage::Load()
{
    LoadSettingChecks(m_checks, *m_pSettings);
    m_noHostIfMemo->setChecked(m_pSettings->NoShowHostIfMemo != 0);
    m_smallSelLarge->setChecked(m_pSettings->SmallIconSelShowLarge != 0);
    m_autoGroup->setChecked(m_pSettings->MyFriendsAutoGroup != 0);
    for (std::size_t i = 0; i < m_delays.size(); ++i)
        SetNumberEdit(m_delays[i], m_pSettings->InfoDelayTime[i]);
}

BOOL CPersonalizePage::Apply()
{
    // Collected in a local array first, so that a failure in the last edit still returns FALSE
    // with no setting changed.
    std::array<int, 8> delays{};
    for (std::size_t i = 0; i < m_delays.size(); ++i)
        if (!ReadNumberEdit(m_delays[i], INT_MIN, INT_MAX, &delays[i])) return FALSE;
    CSettings& settings = *m_pSettings;
    ApplySettingChecks(m_checks, settings);
    std::copy(delays.begin(), delays.end(), std::begin(settings.InfoDelayTime));

    const int noHost = m_noHostIfMemo->isChecked() ? 1 : 0;
    // The tree is marked for redrawing only on a real change, not on each OK.
    if (noHost != settings.NoShowHostIfMemo) {
        settings.NoShowHostIfMemo = noHost;
        m_bRedrawTree = TRUE;
    }
    const int selLarge = m_smallSelLarge->isChecked() ? 1 : 0;
    // Only going from on to off can leave an enlarged row behind. The test needs the old value, so
    // it stands before the assignment, and the call runs while the setting still reads on.
    if (settings.SmallIconSelShowLarge != 0 && selLarge == 0 && m_pLinks != nullptr && m_pLinks->shrinkEnlargedTreeRow)
        m_pLinks->shrinkEnlargedTreeRow();
    settings.SmallIconSelShowLarge = selLarge;
    const int autoGroup = m_autoGroup->isChecked() ? 1 : 0;
    if (autoGroup != settings.MyFriendsAutoGroup) {
        settings.MyFriendsAutoGroup = autoGroup;
        // Here the new value is stored before the call, so that anything reading the setting
        // during the regrouping finds the new one.
        if (m_pLinks != nullptr && m_pLinks->regroupBuddyView) m_pLinks->regroupBuddyView();
    }
    return TRUE;
}
