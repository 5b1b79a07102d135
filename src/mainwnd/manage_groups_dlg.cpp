#include "mainwnd/manage_groups_dlg.h"

#include "common/buddy_groups.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "mainwnd/buddy_commands.h"
#include "mainwnd/buddy_group_editor.h"
#include "mainwnd/buddy_group_view.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "mainwnd/group_name_dlg.h"
#include "mainwnd/select_users_dlg.h"
#include "net/buddy_list.h"
#include "net/msg_engine.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/group_rights_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

constexpr int kGroupList = 1081;

std::string GroupName(const CSettings& settings, int position)
{
    return std::string(FixedFieldText(settings.MemberGroups[position].name));
}

}  // namespace

CManageGroupsDlg::CManageGroupsDlg(QWidget* parent) : QDialog(parent), m_list(new QListWidget(this))
{
    setWindowTitle(GbkToQString("管理组"));
    CreateWindowHandle();
    m_list->setObjectName(QString::number(kGroupList));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* frame = new QGroupBox(GbkToQString("所有组"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_list);
    auto* buttons = new QVBoxLayout;
    AddDialogButtons(this, buttons,
                     {
                         {1001, "新增组", [this] { OnAdd(); }},
                         {1002, "修改组", [this] { OnRename(); }},
                         {1003, "删除组", [this] { OnDelete(); }},
                         {1006, "合并组", [this] { OnMerge(); }},
                         {1007, "权限管理", [this] { OnRights(); }},
                         {1008, "批量分组", [this] { OnBatchGrouping(); }},
                         {1004, "上移", [this] { OnMoveUp(); }},
                         {1005, "下移", [this] { OnMoveDown(); }},
                     });
    buttons->addStretch();
    QPushButton* quit = DialogButton(this, IDCANCEL, "退出");
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(quit);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addLayout(buttons);
    resize(360, 320);
}

CManageGroupsDlg::~CManageGroupsDlg()
{
    DestroyWindow();
}

int CManageGroupsDlg::DoModal()
{
    if (m_pPanel != nullptr) FillList();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CManageGroupsDlg::FillList()
{
    m_list->clear();
    if (m_pPanel == nullptr || m_pPanel->Engine().Settings() == nullptr) return;
    for (const BuddyGroupRecord& group : m_pPanel->Engine().Settings()->MemberGroups)
        m_list->addItem(GbkToQString(std::string(FixedFieldText(group.name))));
}

std::vector<int> CManageGroupsDlg::Selection() const
{
    std::set<int> rows;
    for (const QListWidgetItem* item : m_list->selectedItems())
        rows.insert(m_list->row(item));
    std::vector<int> selection;
    const int count = m_pPanel != nullptr && m_pPanel->Engine().Settings() != nullptr
                          ? static_cast<int>(m_pPanel->Engine().Settings()->MemberGroups.size())
                          : 0;
    for (const int row : rows)
        if (row >= 0 && row < count) selection.push_back(row);
    return selection;
}

int CManageGroupsDlg::Ask(const std::string& text)
{
    return MessageBox(GetSafeHwnd(), text, "提示", MB_YESNO | MB_ICONQUESTION);
}

void CManageGroupsDlg::Tell(const std::string& text)
{
    MessageBox(GetSafeHwnd(), text, "提示", MB_OK | MB_ICONINFORMATION);
}

void CManageGroupsDlg::OnAdd()
{
    if (m_pPanel == nullptr) return;
    m_pPanel->SendMessage(WM_COMMAND, ID_NEW_GROUP);
    FillList();
}

void CManageGroupsDlg::OnRename()
{
    if (m_pPanel == nullptr || m_pPanel->Engine().Settings() == nullptr) return;
    const std::vector<int> selection = Selection();
    if (selection.empty()) return Tell("您还没有选择要修改的组名称。");
    if (selection.size() > 1) return Tell("您选择了多个修改的组，请只选择一个进行修改。");
    const std::string name = GroupName(*m_pPanel->Engine().Settings(), selection.front());
    if (IsFixedBuddyGroup(name)) return Tell("这是系统默认的组名称，不能进行修改。");
    m_pPanel->RenameGroup(name);
    FillList();
}

void CManageGroupsDlg::OnDelete()
{
    if (m_pPanel == nullptr || m_pPanel->Engine().Settings() == nullptr) return;
    CSettings& settings = *m_pPanel->Engine().EditSettings();
    const std::vector<int> selection = Selection();
    if (selection.empty()) return Tell("您还没有选择要删除的组。");
    TreeGroupView view(m_pPanel->m_tree);
    CBuddyGroupEditor editor(settings, m_pPanel->Engine().Hosts(), view);
    for (const int position : selection) {
        const std::string name = GroupName(settings, position);
        if (name == kMyFriendsGroup) return Tell("\"我的好友组\"是系统默认的组名称，不能删除。");
        if (name == kBlackListGroup) return Tell("\"黑名单组\"是系统默认的组名称，不能删除。");
        if (editor.HasMemoMembers(name) &&
            Ask("\"" + name +
                "\"组下有成员或您设置的用户自定义组名存在于此组中，您是否真的要删除？如果删除的话，位于此组的"
                "成员将移动到\"我的好友\"组中。") != IDYES)
            return;
    }
    if (Ask("您真的要删除这 " + std::to_string(selection.size()) + " 个组?") != IDYES) return;
    editor.DeleteGroups(selection);
    FillList();
    settings.Save(1, TRUE, FALSE);
}

void CManageGroupsDlg::OnMerge()
{
    if (m_pPanel == nullptr || m_pPanel->Engine().Settings() == nullptr) return;
    CSettings& settings = *m_pPanel->Engine().EditSettings();
    const std::vector<int> selection = Selection();
    if (selection.size() < 2) return Tell("您至少要选择两个组进行合并。");
    TreeGroupView view(m_pPanel->m_tree);
    CBuddyGroupEditor editor(settings, m_pPanel->Engine().Hosts(), view);
    CGroupNameDlg name(this);
    name.m_bNewGroup = FALSE;
    name.m_strName = editor.MergeProposal(selection);
    if (name.DoModal() != IDOK) return;
    editor.MergeGroups(selection, name.m_strName);
    FillList();
    settings.Save(1, TRUE, FALSE);
}

void CManageGroupsDlg::OnMoveUp()
{
    Move(-1);
}

void CManageGroupsDlg::OnMoveDown()
{
    Move(1);
}

void CManageGroupsDlg::Move(int direction)
{
    if (m_pPanel == nullptr || m_pPanel->Engine().Settings() == nullptr) return;
    const std::vector<int> selection = Selection();
    if (selection.empty()) return Tell("您没有选择要移动的组。");
    if (selection.size() > 1) return Tell("您只能选择一个组进行移动。");
    TreeGroupView view(m_pPanel->m_tree);
    CBuddyGroupEditor editor(*m_pPanel->Engine().EditSettings(), m_pPanel->Engine().Hosts(), view);
    if (!editor.MoveGroup(selection.front(), direction)) return;
    // The tree shows the new order after a rebuild; the order is stored with the next save.
    m_pPanel->SwitchViewStyle();
    FillList();
    m_list->setFocus();
    m_list->item(selection.front() + direction)->setSelected(true);
}

void CManageGroupsDlg::OnRights()
{
    if (m_pPanel == nullptr || m_pPanel->Engine().Settings() == nullptr) return;
    CSettings& settings = *m_pPanel->Engine().EditSettings();
    std::vector<int> selection = Selection();
    if (selection.empty()) return Tell("您还没有选择要设置权限的组。");
    for (auto position = selection.rbegin(); position != selection.rend(); ++position) {
        if (GroupName(settings, *position) != kBlackListGroup) continue;
        selection.erase(std::next(position).base());
        break;
    }
    if (selection.empty()) return Tell("不能对黑名单组进行权限设置。");
    std::string names;
    for (const int position : selection)
        names += (names.empty() ? "" : "；") + GroupName(settings, position);
    if (selection.size() > 1) names += " --- (共" + std::to_string(selection.size()) + "组)";
    TreeGroupView view(m_pPanel->m_tree);
    CBuddyGroupEditor editor(settings, m_pPanel->Engine().Hosts(), view);
    CBuddyGroupRightsDlg rights(this);
    rights.m_pSettings = &settings;
    rights.m_strNames = names;
    rights.m_bSeveralGroups = selection.size() > 1;
    rights.m_strGroupName = selection.size() == 1 ? GroupName(settings, selection.front()) : std::string();
    rights.m_rights = editor.SharedRights(selection);
    if (rights.DoModal() != IDOK) return;
    editor.ApplyRights(selection, rights.m_rights);
}

void CManageGroupsDlg::OnBatchGrouping()
{
    if (m_pPanel == nullptr || m_pPanel->Engine().Settings() == nullptr) return;
    CSettings& settings = *m_pPanel->Engine().EditSettings();
    const std::vector<int> selection = Selection();
    static const std::string kSteps = "\r\n批量分组的步骤是:先选择一个组,然后选择多个用户批量增加到该组中.";
    if (selection.empty()) return Tell("您还没有选择组。" + kSteps);
    if (selection.size() > 1) return Tell("您只能选择一个组进行批量分组。" + kSteps);
    const std::string target = GroupName(settings, selection.front());
    const CBuddyList& hosts = m_pPanel->Engine().Hosts();
    CSelectUsersDlg pick(this);
    for (int i = 0; i < hosts.GetCount(); ++i) {
        const BuddyRecord* buddy = hosts.GetAt(i);
        if (buddy == nullptr || buddy->identity[0] == '\0' || FixedFieldText(buddy->localGroup) == target)
            continue;
        BuddyPickRow row;
        row.icon = buddy->headIcon + 1;
        CopyStringN(row.name, buddy->displayName, sizeof row.name);
        CopyStringN(row.peerGroup, buddy->peerGroup, sizeof row.peerGroup);
        CopyStringN(row.loginName, buddy->userName, sizeof row.loginName);
        CopyStringN(row.host, buddy->hostName, sizeof row.host);
        CopyStringN(row.ownGroup, buddy->localGroup, sizeof row.ownGroup);
        CopyStringN(row.identity, buddy->identity, sizeof row.identity);
        row.address = buddy->address;
        row.port = buddy->port;
        pick.m_rows.push_back(row);
    }
    if (pick.DoModal() != IDOK) return;
    const auto ticked = std::count_if(pick.m_rows.begin(), pick.m_rows.end(),
                                      [](const BuddyPickRow& row) { return row.ticked != 0; });
    if (Ask("您是否真有要把您刚选择的 " + std::to_string(ticked) + " 个用户,分到组 " + target + " 中?") !=
        IDYES)
        return;
    TreeGroupView view(m_pPanel->m_tree);
    CBuddyGroupEditor editor(settings, hosts, view);
    for (const BuddyPickRow& row : pick.m_rows) {
        if (!row.ticked) continue;
        HostId place;
        place.address = row.address;
        place.port = row.port;
        editor.FileBuddy(m_pPanel->FindBuddyByIdentity(std::string(FixedFieldText(row.identity)), &place), target);
    }
    settings.Save(1, TRUE, FALSE);
}
