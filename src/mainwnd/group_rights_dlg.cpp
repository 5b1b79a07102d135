/*
 * Edits the rights, sound file and IP range held in m_rights, for one group or for several at
 * once. The constructor builds one row of check boxes per table entry, and DoModal fills the
 * controls through ShowRights and runs the box. OK reads everything back through ReadRights, then
 * compares the range with those of the other groups; a clash keeps the box open. The caller's
 * values must be in place before DoModal, since the constructor reads none of them.
 */
#include "mainwnd/group_rights_dlg.h"

#include "common/buddy_groups.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "mainwnd/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// DoModal finds the names field again through this number, used as its object name.
constexpr int kNamesEdit = 1204;
constexpr int kRangeFrom = 1081;
constexpr int kRangeTo = 1082;
constexpr int kSoundFileEdit = 1073;
constexpr int kOwnAutoReceive = 1066;
constexpr int kAutoReceive = 1168;
constexpr std::size_t kMaxSoundFileLength = 258;

// A right: its override word and control (-1 and 0 for a right without one), its value word and control.
struct RightSpec {
    int ownWord, ownId, valueWord, valueId;
    const char* text;
};
// The order here is the order of the rows on screen. In the first entry word 2 tells whether the
// right is overridden and word 3 holds its value; entries with -1 get a value box alone.
constexpr RightSpec kRights[] = {
    {2, 1208, 3, 1209, "允许远程协助"},       {4, 1210, 5, 1158, "允许语音聊天"},
    {6, 1212, 7, 1052, "允许邀请我加入群"},   {8, 1211, 9, 1051, "接收表情和图片"},
    {-1, 0, 10, 1053, "浏览共享不需要密码"},  {-1, 0, 11, 1054, "列入黑名单"},
    {12, 1059, 13, 1060, "上线时提醒"},       {14, 1057, 15, 1156, "允许窗口抖动"},
    {18, 1063, 19, 1064, "下线时提醒"},       {20, 1067, 21, 1068, "消息只提示不弹出"},
    {22, 1069, 23, 1070, "带文件的消息弹出"}, {24, 1065, 25, 1167, "过滤垃圾信息"},
    {26, 1071, 27, 1072, "消息声音提示"},
};

QCheckBox* Check(QWidget* dialog, int id, const char* text)
{
    auto* box = new QCheckBox(GbkToQString(text), dialog);
    box->setObjectName(QString::number(id));
    return box;
}

}  // namespace

std::string OverlappingRangeGroup(const CSettings& settings, const std::string& self, DWORD from, DWORD to)
{
    // Entry 0 is never compared; the first match in list order is returned.
    for (std::size_t i = 1; i < settings.MemberGroups.size(); ++i) {
        const BuddyGroupRecord& group = settings.MemberGroups[i];
        const std::string name(FixedFieldText(group.name));
        // The edited group is skipped by name, or its own stored range would count as a clash. A
        // zero end marks a range that is not set.
        if (name == self || group.ipFrom == 0 || group.ipTo == 0) continue;
        // The ends may be stored either way round: from 20 to 10 is compared as 10 to 20.
        const DWORD low = std::min(group.ipFrom, group.ipTo), high = std::max(group.ipFrom, group.ipTo);
        if ((from >= low && from <= high) || (to >= low && to <= high)) return name;
    }
    return {};
}

CBuddyGroupRightsDlg::CBuddyGroupRightsDlg(QWidget* parent)
    : QDialog(parent),
      m_ownAutoReceive(Check(this, kOwnAutoReceive, "自定义")),
      m_autoReceive(Check(this, kAutoReceive, "自动接收文件")),
      m_soundFile(DialogEdit(this, kSoundFileEdit, kMaxSoundFileLength)),
      m_rangeFrom(DialogEdit(this, kRangeFrom, 15)),
      m_rangeTo(DialogEdit(this, kRangeTo, 15))
{
    setWindowTitle(GbkToQString("组权限及其它设置"));
    CreateWindowHandle();
    auto* names = DialogEdit(this, kNamesEdit, 1024);
    names->setReadOnly(true);
    auto* grid = new QGridLayout;
    int line = 0;
    for (const RightSpec& spec : kRights) {
        RightRow row{spec.ownWord, spec.valueWord, nullptr, Check(this, spec.valueId, spec.text)};
        if (spec.ownWord >= 0) {
            row.own = Check(this, spec.ownId, "自定义");
            grid->addWidget(row.own, line, 0);
            // Clearing the override greys the value box but keeps its tick, which ReadRights still
            // stores.
            connect(row.own, &QCheckBox::toggled, row.value, &QWidget::setEnabled);
        }
        grid->addWidget(row.value, line++, 1);
        m_rows.push_back(row);
    }
    grid->addWidget(m_ownAutoReceive, line, 0);
    grid->addWidget(m_autoReceive, line++, 1);
    connect(m_ownAutoReceive, &QCheckBox::toggled, m_autoReceive, &QWidget::setEnabled);
    auto* form = new QFormLayout;
    form->addRow(GbkToQString("组名:"), names);
    form->addRow(GbkToQString("声音文件:"), m_soundFile);
    form->addRow(GbkToQString("IP范围从:"), m_rangeFrom);
    form->addRow(GbkToQString("到:"), m_rangeTo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(grid);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
}

CBuddyGroupRightsDlg::~CBuddyGroupRightsDlg()
{
    DestroyWindow();
}

int CBuddyGroupRightsDlg::DoModal()
{
    SetEditText(findChild<QLineEdit*>(QString::number(kNamesEdit)), m_strNames);
    ShowRights();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CBuddyGroupRightsDlg::ShowRights()
{
    for (const RightRow& row : m_rows) {
        row.value->setChecked(m_rights.OptionWord(row.valueWord) != 0);
        if (row.own != nullptr) {
            row.own->setChecked(m_rights.OptionWord(row.ownWord) != 0);
            // The toggled signal is sent only on a change, so an override box that was already
            // clear would leave its value box enabled without this line.
            row.value->setEnabled(row.own->isChecked());
        }
    }
    // Two flags share one number: tens for the override, units for the value. 10 means overridden
    // and off, 11 overridden and on, 1 not overridden with the value ticked.
    m_ownAutoReceive->setChecked(m_rights.autoReceive / 10 != 0);
    m_autoReceive->setChecked(m_rights.autoReceive % 10 != 0);
    m_autoReceive->setEnabled(m_ownAutoReceive->isChecked());
    SetEditText(m_soundFile, std::string(FixedFieldText(m_rights.soundFile)));
    m_rangeFrom->setEnabled(!m_bSeveralGroups);
    m_rangeTo->setEnabled(!m_bSeveralGroups);
    SetEditText(m_rangeFrom, m_rights.ipFrom != 0 ? FormatIpAddress(m_rights.ipFrom) : std::string());
    SetEditText(m_rangeTo, m_rights.ipTo != 0 ? FormatIpAddress(m_rights.ipTo) : std::string());
}

void CBuddyGroupRightsDlg::ReadRights()
{
    for (const RightRow& row : m_rows) {
        m_rights.OptionWord(row.valueWord) = row.value->isChecked() ? 1 : 0;
        if (row.own != nullptr) m_rights.OptionWord(row.ownWord) = row.own->isChecked() ? 1 : 0;
    }
    m_rights.autoReceive = (m_autoReceive->isChecked() ? 1 : 0) + (m_ownAutoReceive->isChecked() ? 10 : 0);
    CopyStringN(m_rights.soundFile, EditText(m_soundFile).c_str(), sizeof m_rights.soundFile);
    // With several groups the range fields are greyed, and the range in m_rights stays as the
    // caller gave it.
    if (!m_bSeveralGroups) {
        m_rights.ipFrom = ParseIpAddress(EditText(m_rangeFrom).c_str());
        m_rights.ipTo = ParseIpAddress(EditText(m_rangeTo).c_str());
    }
}

// m_rights already holds the typed values when the range is checked, so it keeps them after a
// refusal followed by Cancel; only IDOK means they were accepted.
void CBuddyGroupRightsDlg::OnOK()
{
    ReadRights();
    if (!m_bSeveralGroups && m_pSettings != nullptr && m_rights.ipFrom != 0 && m_rights.ipTo != 0) {
        const std::string other =
            OverlappingRangeGroup(*m_pSettings, m_strGroupName, m_rights.ipFrom, m_rights.ipTo);
        if (!other.empty()) {
            MessageBox(
                GetSafeHwnd(),
                "您输入的IP范围不正确，因为您在 " + other + " 组中设置的IP范围跟这IP范围重叠了，请重新设置",
                "提示", MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    accept();
}
