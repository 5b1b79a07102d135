/*
 * Edits a copy of the group rights held in m_rights and reports through DoModal whether the user
 * accepted it. The table kRights drives the dialog: the constructor makes one row per entry,
 * ShowRights fills the rows from the option words, and ReadRights writes them back.
 * RefreshControls runs after loading and after each click on a switch that others depend on,
 * replacing values the group does not override with those of the system. OnOK reads the controls
 * and refuses an address range that collides with another group's. The opener must set the
 * settings, names and rights before DoModal.
 */
#include "settingsui/group_rights_dlg.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "desktop/file_dialog.h"
#include "controls/dialog_fields.h"
#include "net/message_commands.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kNamesEdit = 1204;
constexpr int kRangeFrom = 1081;
constexpr int kRangeTo = 1082;
constexpr int kSoundFileEdit = 1073;
constexpr int kBrowseSoundButton = 1001;
constexpr int kClearRangeButton = 1002;
constexpr int kOwnAutoReceive = 1066;
constexpr int kAutoReceive = 1168;
// These words are named because RefreshControls or SystemRightValue treats them individually; they
// must match the entries in kRights.
constexpr int kNotifyOnlyWord = 21;
constexpr int kFilePopupWord = 23;
constexpr int kOwnSoundWord = 26;
constexpr int kSoundWord = 27;
constexpr std::size_t kMaxSoundFileLength = 258;

// A right: its override word and control (-1 and 0 for a right without one), its value word and control.
struct RightSpec {
    int ownWord, ownId, valueWord, valueId;
    const char* text;
};
// In the first entry, word 2 tells whether the group overrides the system and word 3 holds its
// value. Words 10 and 11 have no override, so their boxes stay editable and always show the
// group's own value.
constexpr RightSpec kRights[] = {
    {2, 1208, 3, 1209, "允许该组用户发出远程协助请求"},
    {4, 1210, 5, 1158, "允许该组用户发出语音聊天请求"},
    {6, 1212, 7, 1052, "允许该组用户加我至群中"},
    {8, 1211, 9, 1051, "接收来自该组成员的表情和图片"},
    {-1, 0, 10, 1053, "该组成员无需密码可查看我的共享文件"},
    {-1, 0, 11, 1054, "把该组成员设置为黑名单"},
    {12, 1059, 13, 1060, "该组用户上线时,进行通知"},
    {14, 1057, 15, 1156, "允许对方发送闪屏振动功能"},
    {18, 1063, 19, 1064, "该组用户下线时,进行通知"},
    {20, 1067, 21, 1068, "只提示消息,不自动弹出收到消息"},
    {22, 1069, 23, 1070, "有要接收的文件时,自动弹出消息"},
    {24, 1065, 25, 1167, "屏蔽该组成员的垃圾信息"},
    {26, 1071, 27, 1072, "收到消息时发出声音"},
};

}  // namespace

std::string OverlappingRangeGroup(const CSettings& settings, const std::string& self, DWORD from, DWORD to)
{
    for (std::size_t i = 1; i < settings.MemberGroups.size(); ++i) {
        const BuddyGroupRecord& group = settings.MemberGroups[i];
        const std::string name(FixedFieldText(group.name));
        // A bound of 0 means the group has no range. The edited group is skipped by name, or its
        // own stored range would count as a collision.
        if (name == self || group.ipFrom == 0 || group.ipTo == 0) continue;
        const DWORD low = std::min(group.ipFrom, group.ipTo), high = std::max(group.ipFrom, group.ipTo);
        if ((from >= low && from <= high) || (to >= low && to <= high)) return name;
    }
    return {};
}

int SystemRightValue(const CSettings& settings, int valueWord)
{
    // The status bits are refusals while the rights are permissions, so a clear bit gives 1.
    const auto allowedUnless = [&settings](DWORD bit) { return (settings.StatusValue & bit) == 0 ? 1 : 0; };
    switch (valueWord) {
        case 3: return allowedUnless(kStatusRefusesAssistance);
        case 5: return allowedUnless(kStatusRefusesVoice);
        case 7: return allowedUnless(kStatusRefusesGroupAdd);
        case 9: return allowedUnless(kStatusRefusesPictures);
        case 13: return settings.NoTice != 0 ? 1 : 0;
        case 15: return settings.ScreenShake != 0 ? 1 : 0;
        case 19: return settings.NoTice2 != 0 ? 1 : 0;
        case kNotifyOnlyWord: return settings.NOPOPUPCHECK_STR != 0 ? 1 : 0;
        case kFilePopupWord: return settings.FilePopup != 0 ? 1 : 0;
        case 25: return settings.StopRubbish != 0 ? 1 : 0;
        case kSoundWord: return settings.NOBEEP_STR != 0 ? 1 : 0;
        // Words 10 and 11 end up here if asked for, but RefreshControls skips them since they have
        // no override.
        default: return 0;
    }
}

DWORD AddressOnSameNetwork(DWORD edited, DWORD other)
{
    const DWORD fourth = (other & 0xFF) != 0 ? (other & 0xFF) : (edited & 0xFF);
    return (edited & 0xFFFFFF00) | fourth;
}

CBuddyGroupRightsDlg::CBuddyGroupRightsDlg(QWidget* parent)
    : QDialog(parent),
      m_ownAutoReceive(DialogCheckBox(this, kOwnAutoReceive, "自定义设置")),
      m_autoReceive(DialogCheckBox(this, kAutoReceive, "自动接收该组用户发送过来的文件")),
      m_soundFile(DialogEdit(this, kSoundFileEdit, kMaxSoundFileLength)),
      m_browseSound(DialogButton(this, kBrowseSoundButton, "...")),
      m_rangeFrom(IpAddressEdit(this, kRangeFrom)),
      m_rangeTo(IpAddressEdit(this, kRangeTo))
{
    setWindowTitle(GbkToQString("组权限及其它设置"));
    CreateWindowHandle();
    auto* names = DialogEdit(this, kNamesEdit, 1024);
    names->setReadOnly(true);
    auto* grid = new QGridLayout;
    int line = 0;
    for (const RightSpec& spec : kRights) {
        RightRow row{spec.ownWord, spec.valueWord, nullptr, DialogCheckBox(this, spec.valueId, spec.text)};
        if (spec.ownWord >= 0) {
            row.own = DialogCheckBox(this, spec.ownId, "自定义设置");
            grid->addWidget(row.own, line, 0);
            // The clicked signal is not sent by setChecked, so RefreshControls can change boxes
            // without calling itself again.
            connect(row.own, &QCheckBox::clicked, this, [this] { RefreshControls(); });
        }
        grid->addWidget(row.value, line++, 1);
        m_rows.push_back(row);
    }
    grid->addWidget(m_ownAutoReceive, line, 0);
    grid->addWidget(m_autoReceive, line++, 1);
    connect(m_ownAutoReceive, &QCheckBox::clicked, this, [this] { RefreshControls(); });
    // The pop-up for files only means something while messages are not popped up.
    for (const RightRow& row : m_rows)
        if (row.valueWord == kNotifyOnlyWord) connect(row.value, &QCheckBox::clicked, this, [this] { RefreshControls(); });
    connect(m_browseSound, &QPushButton::clicked, this, [this] { OnBrowseSound(); });
    // textEdited reports typing only, not setText, so each field can update the other without an
    // endless exchange.
    connect(m_rangeFrom, &QLineEdit::textEdited, this, [this] { CopyNetwork(m_rangeFrom, m_rangeTo); });
    connect(m_rangeTo, &QLineEdit::textEdited, this, [this] { CopyNetwork(m_rangeTo, m_rangeFrom); });

    auto* sound = new QHBoxLayout;
    sound->addWidget(m_soundFile);
    sound->addWidget(m_browseSound);
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(GbkToQString("从"), this));
    range->addWidget(m_rangeFrom);
    range->addWidget(new QLabel(GbkToQString("到"), this));
    range->addWidget(m_rangeTo);
    AddDialogButtons(this, range, {{kClearRangeButton, "清空IP范围", [this] { OnClearRange(); }}});
    auto* form = new QFormLayout;
    form->addRow(GbkToQString("组名:"), names);
    form->addRow(GbkToQString("声音文件:"), sound);
    form->addRow(GbkToQString("IP范围:"), range);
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
    // Runs before exec, so m_rights, m_strNames and m_bSeveralGroups must be set by then; later
    // changes to them would not appear.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CBuddyGroupRightsDlg::OnInitDialog()
{
    SetEditText(findChild<QLineEdit*>(QString::number(kNamesEdit)), m_strNames);
    ShowRights();
}

void CBuddyGroupRightsDlg::ShowRights()
{
    for (const RightRow& row : m_rows) {
        row.value->setChecked(m_rights.OptionWord(row.valueWord) != 0);
        if (row.own != nullptr) row.own->setChecked(m_rights.OptionWord(row.ownWord) != 0);
    }
    // One number packs both boxes: the tens digit is the override and the units digit is the
    // value.
    m_ownAutoReceive->setChecked(m_rights.autoReceive / 10 != 0);
    m_autoReceive->setChecked(m_rights.autoReceive % 10 != 0);
    SetEditText(m_soundFile, std::string(FixedFieldText(m_rights.soundFile)));
    m_rangeFrom->setEnabled(!m_bSeveralGroups);
    m_rangeTo->setEnabled(!m_bSeveralGroups);
    // Several groups have no common range, so the fields show 0 and are disabled.
    SetIpAddressEdit(m_rangeFrom, m_bSeveralGroups ? 0 : m_rights.ipFrom);
    SetIpAddressEdit(m_rangeTo, m_bSeveralGroups ? 0 : m_rights.ipTo);
    // Comes last because it works from the ticks set above and may replace some of them with
    // system values.
    RefreshControls();
}

void CBuddyGroupRightsDlg::RefreshControls()
{
    // A right the group does not set itself shows the system's value, greyed.
    QCheckBox* notifyOnly = nullptr;
    QCheckBox* filePopup = nullptr;
    for (const RightRow& row : m_rows) {
        if (row.valueWord == kNotifyOnlyWord) notifyOnly = row.value;
        if (row.valueWord == kFilePopupWord) filePopup = row.value;
        if (row.own == nullptr) continue;
        const bool own = row.own->isChecked();
        // This overwrites the group's value in the box, and ReadRights then stores the system's
        // value in the value word. Ticking the override again therefore starts from the system's
        // value, not from the group's earlier one.
        if (!own && m_pSettings != nullptr) row.value->setChecked(SystemRightValue(*m_pSettings, row.valueWord) != 0);
        row.value->setEnabled(own);
    }
    if (!m_ownAutoReceive->isChecked() && m_pSettings != nullptr)
        m_autoReceive->setChecked(m_pSettings->AutoRecvFile != 0);
    m_autoReceive->setEnabled(m_ownAutoReceive->isChecked());
    // Has to follow the loop, which enables the box whenever its override is ticked. With word 21
    // unticked, the box for word 23 is greyed even if the group overrides it.
    if (notifyOnly != nullptr && filePopup != nullptr && !notifyOnly->isChecked()) filePopup->setEnabled(false);
    // Relies on kRights having an entry with override word 26 and a control for it, because the
    // result is used without a test for the end.
    const auto sound = std::find_if(m_rows.begin(), m_rows.end(),
                                    [](const RightRow& row) { return row.ownWord == kOwnSoundWord; });
    const bool ownSound = sound->own->isChecked();
    // Without an override the system's sound file replaces the text, just as the value boxes take
    // the system's ticks.
    if (!ownSound && m_pSettings != nullptr) SetEditText(m_soundFile, std::string(FixedFieldText(m_pSettings->SOUNDFILE_STR)));
    m_soundFile->setEnabled(ownSound);
    m_browseSound->setEnabled(ownSound);
}

void CBuddyGroupRightsDlg::OnBrowseSound()
{
    const std::optional<std::string> path =
        ChooseOpenFile(GetSafeHwnd(), {"", "", "波形文件 (*.wav)|*.wav|All Files (*.*)|*.*||"});
    // No path comes back when nothing was chosen, and the current text is kept.
    if (path) SetEditText(m_soundFile, *path);
}

void CBuddyGroupRightsDlg::OnClearRange()
{
    SetIpAddressEdit(m_rangeFrom, 0);
    SetIpAddressEdit(m_rangeTo, 0);
}

void CBuddyGroupRightsDlg::CopyNetwork(QLineEdit* from, QLineEdit* to)
{
    const int cursor = from->cursorPosition();
    SetIpAddressEdit(to, AddressOnSameNetwork(ReadIpAddressEdit(from), ReadIpAddressEdit(to)));
    from->setCursorPosition(cursor);
}

void CBuddyGroupRightsDlg::ReadRights()
{
    for (const RightRow& row : m_rows) {
        m_rights.OptionWord(row.valueWord) = row.value->isChecked() ? 1 : 0;
        if (row.own != nullptr) m_rights.OptionWord(row.ownWord) = row.own->isChecked() ? 1 : 0;
    }
    // Both boxes ticked give 11, the override alone 10, the value alone 1. ShowRights splits the
    // number the same way.
    m_rights.autoReceive = (m_autoReceive->isChecked() ? 1 : 0) + (m_ownAutoReceive->isChecked() ? 10 : 0);
    CopyStringN(m_rights.soundFile, EditText(m_soundFile).c_str(), sizeof m_rights.soundFile);
    // With several groups the fields hold only placeholders, so the range in m_rights is left as
    // the opener set it.
    if (!m_bSeveralGroups) {
        m_rights.ipFrom = ReadIpAddressEdit(m_rangeFrom);
        m_rights.ipTo = ReadIpAddressEdit(m_rangeTo);
    }
}

void CBuddyGroupRightsDlg::OnOK()
{
    // m_rights is filled before the range is checked, so it may hold edited values even if the
    // user then cancels. Only a result of IDOK means they were accepted.
    ReadRights();
    // The check needs both bounds, since a 0 on either side counts as no range.
    if (!m_bSeveralGroups && m_pSettings != nullptr && m_rights.ipFrom != 0 && m_rights.ipTo != 0) {
        const std::string other =
            OverlappingRangeGroup(*m_pSettings, m_strGroupName, m_rights.ipFrom, m_rights.ipTo);
        if (!other.empty()) {
            MessageBox(
                GetSafeHwnd(),
                "您输入的IP范围不正确，因为您在 " + other + " 组中设置的IP范围跟这IP范围重叠了，请重新设置",
                "提示", MB_OK | MB_ICONINFORMATION);
            // Leaving without accept keeps the dialog open with its entries, so the range can be
            // corrected.
            return;
        }
    }
    accept();
}
