/*
 * Edits the memo groups and memo names on row copies taken from the settings. Load fills
 * m_groupRows and m_memoRows, and each table mirrors its vector row for row, so a selected table
 * row is also the index into the vector. The change and delete handlers alter the vector, raise
 * that kind's changed flag and refill the table. Apply then rebuilds the settings maps of the
 * flagged kinds. Editing a memo, export and import run through optional callbacks in m_pLinks.
 */
#include "settingsui/memo_info_page.h"

#include "common/memo_info_text.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "net/buddy_identity.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/rename_group_dlg.h"
#include "settingsui/settings_dlg_links.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kGroupListId = 1216;
constexpr int kMemoListId = 1217;

void Tell(HWND owner, const char* text)
{
    MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION);
}

void AddTableRow(QTableWidget* list, const std::vector<std::string>& texts)
{
    // The count before the insertion is the index of the new last row. The table takes ownership
    // of the items set into it.
    const int row = list->rowCount();
    list->insertRow(row);
    for (int column = 0; column < static_cast<int>(texts.size()); ++column)
        list->setItem(row, column, new QTableWidgetItem(GbkToQString(texts[column])));
}

QGroupBox* ListBox(QWidget* page, const char* title, QTableWidget* list, QHBoxLayout* buttons)
{
    auto* box = new QGroupBox(GbkToQString(title), page);
    auto* layout = new QVBoxLayout(box);
    // Adding the list to the box's layout makes the box its Qt parent, although the list was
    // created on the page.
    layout->addWidget(list);
    layout->addLayout(buttons);
    return box;
}

}  // namespace

CMemoInfoPage::CMemoInfoPage(QWidget* parent)
    : CSettingsPage(379, "自定义信息设置", parent),
      m_groupList(DialogReportList(this, kGroupListId, {{"MAC地址", 160}, {"组名", 80}})),
      m_memoList(DialogReportList(this, kMemoListId,
                           {{"备注名", 80}, {"办公电话", 80}, {"家里电话", 80}, {"手机", 80}, {"邮箱", 80},
                            {"地址", 80}, {"其他", 80}, {"MAC地址", 160}}))
{
    auto* groupButtons = new QHBoxLayout;
    groupButtons->addStretch();
    AddDialogButtons(this, groupButtons, {{1004, "修改", [this] { OnChangeGroup(); }},
                                          {1005, "删除", [this] { OnDeleteGroup(); }}});
    auto* memoButtons = new QHBoxLayout;
    memoButtons->addStretch();
    AddDialogButtons(this, memoButtons, {{1006, "修改", [this] { OnChangeMemo(); }},
                                         {1007, "删除", [this] { OnDeleteMemo(); }}});
    Body()->addWidget(ListBox(this, "自定义用户所在组名", m_groupList, groupButtons));
    Body()->addWidget(ListBox(this, "自定义用户备注名称", m_memoList, memoButtons));
    auto* fileButtons = new QHBoxLayout;
    AddDialogButtons(this, fileButtons, {{1001, "导出分组及备注名信息", [this] { OnExport(); }},
                                         {1002, "导入分组及备注名信息", [this] { OnImport(); }}});
    fileButtons->addStretch();
    Body()->addLayout(fileButtons);
}

void CMemoInfoPage::Load()
{
    // The rows are read afresh below, so nothing is pending any more. m_pSettings must be set
    // before this runs.
    m_bGroupsChanged = m_bNamesChanged = FALSE;
    const CSettings& settings = *m_pSettings;
    // Entries whose group is no buddy group are left out, and so leave the settings once rows change.
    m_groupRows.clear();
    // The member groups form the outer loop, so the rows come out gathered by group in the order
    // of MemberGroups.
    for (const BuddyGroupRecord& group : settings.MemberGroups) {
        const std::string groupName(FixedFieldText(group.name));
        for (const auto& [key, memoGroup] : settings.memoGroupNames) {
            if (memoGroup != groupName) continue;
            const std::string shown = DisplayedMemoKey(key);
            std::string text = shown;
            // A memo name goes before the buddy's text. With shown key K, memo name N gives
            // "N(K)"; without one, buddy text B gives "BK"; with neither, K stands alone.
            if (const auto name = settings.memoNickNames.find(key); name != settings.memoNickNames.end())
                text = name->second + "(" + shown + ")";
            else if (const std::string buddy = m_pLinks != nullptr && m_pLinks->hostBuddyText
                                                   ? m_pLinks->hostBuddyText(key)
                                                   : std::string();
                     !buddy.empty())
                text = buddy + shown;
            // The raw key travels with the row because Apply stores by it; the composed text
            // serves the table only.
            m_groupRows.push_back({key, text, groupName});
        }
    }
    m_memoRows.clear();
    // The names lead here: details stored under a key that has no memo name get no row, and are
    // dropped when Apply rebuilds the name maps. A name without details gets an empty info text.
    for (const auto& [key, name] : settings.memoNickNames) {
        const auto info = settings.memoUsesInfos.find(key);
        m_memoRows.push_back({key, name, info != settings.memoUsesInfos.end() ? info->second : std::string()});
    }
    FillGroupList();
    FillMemoList();
    // What the page's opener cannot do is greyed rather than silently ignored.
    const auto linked = [this](const auto& link) { return m_pLinks != nullptr && static_cast<bool>(link); };
    // Only these three buttons depend on a callback. Deleting and changing a group work on the
    // page's own rows and stay available without links.
    DialogControl(this, 1006)->setEnabled(m_pLinks != nullptr && linked(m_pLinks->editMemoName));
    DialogControl(this, 1001)->setEnabled(m_pLinks != nullptr && linked(m_pLinks->exportMemoGroups));
    DialogControl(this, 1002)->setEnabled(m_pLinks != nullptr && linked(m_pLinks->importMemoGroups));
}

void CMemoInfoPage::FillGroupList()
{
    // Emptying the table also drops its selection, so after a refill the user has to select a row
    // again before the next action.
    m_groupList->setRowCount(0);
    for (const GroupRow& row : m_groupRows)
        AddTableRow(m_groupList, {row.text, row.group});
}

void CMemoInfoPage::FillMemoList()
{
    m_memoList->setRowCount(0);
    for (const MemoRow& row : m_memoRows) {
        // The texts must follow the order of the column headings: name, the contact fields, then
        // the key. The key lands under its heading only while SplitMemoInfo yields one text for
        // each of the six columns between.
        std::vector<std::string> texts{row.name};
        for (const std::string& field : SplitMemoInfo(row.info))
            texts.push_back(field);
        texts.push_back(DisplayedMemoKey(row.key));
        AddTableRow(m_memoList, texts);
    }
    m_memoList->resizeColumnsToContents();
}

int CMemoInfoPage::SelectedRow(QTableWidget* list, std::size_t rows, const char* missingText)
{
    const QList<QTableWidgetItem*> selected = list->selectedItems();
    // The row of the first selected item counts, even if several rows are selected. The comparison
    // with the vector's size keeps the callers' indexing within bounds.
    const int row = selected.isEmpty() ? -1 : selected.front()->row();
    if (row < 0 || static_cast<std::size_t>(row) >= rows) {
        Tell(GetSafeHwnd(), missingText);
        return -1;
    }
    return row;
}

bool CMemoInfoPage::ConfirmDelete()
{
    return MessageBox(GetSafeHwnd(), "您是否真的要删除这条记录?", "提示", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CMemoInfoPage::OnChangeGroup()
{
    const int row = SelectedRow(m_groupList, m_groupRows.size(), "您还没有选择要修改的记录!");
    if (row < 0) return;
    // This reference is used again after the modal dialog, so m_groupRows must not be refilled or
    // resized while the dialog is open.
    GroupRow& chosen = m_groupRows[static_cast<std::size_t>(row)];
    CRenameGroupDlg dialog(this);
    for (const BuddyGroupRecord& group : m_pSettings->MemberGroups)
        dialog.m_names.emplace_back(FixedFieldText(group.name));
    dialog.m_strOldName = chosen.group;
    // Cancel, an empty name and an unchanged name all leave before the flag is raised, so Apply
    // does not rewrite the groups for nothing.
    if (dialog.DoModal() != IDOK || dialog.m_strNewName.empty() || dialog.m_strNewName == chosen.group) return;
    // Only the chosen buddy moves to the other group; further rows with the old group name keep
    // it.
    chosen.group = dialog.m_strNewName;
    m_bGroupsChanged = TRUE;
    FillGroupList();
}

void CMemoInfoPage::OnDeleteGroup()
{
    const int row = SelectedRow(m_groupList, m_groupRows.size(), "您还没有选择要删除的记录!");
    // The question is asked only once a row is known to be selected.
    if (row < 0 || !ConfirmDelete()) return;
    // Just the copy loses the row; the settings keep the entry until Apply.
    m_groupRows.erase(m_groupRows.begin() + row);
    m_bGroupsChanged = TRUE;
    FillGroupList();
}

void CMemoInfoPage::OnChangeMemo()
{
    const int row = SelectedRow(m_memoList, m_memoRows.size(), "您还没有选择要修改的记录!");
    if (row < 0 || m_pLinks == nullptr || !m_pLinks->editMemoName) return;
    MemoRow& chosen = m_memoRows[static_cast<std::size_t>(row)];
    // The callback works on copies, so a refused edit leaves the row untouched.
    std::string name = chosen.name, info = chosen.info;
    if (!m_pLinks->editMemoName(name, info)) return;
    m_bNamesChanged = TRUE;
    // An empty name removes the whole row, contact details included, since a memo entry exists
    // here only by its name.
    if (name.empty()) {
        m_memoRows.erase(m_memoRows.begin() + row);
    } else {
        chosen.name = name;
        // Details that MemoInfoHasContent finds empty are kept as an empty string, the same form
        // Load uses for missing details.
        chosen.info = MemoInfoHasContent(info) ? info : std::string();
    }
    FillMemoList();
}

void CMemoInfoPage::OnDeleteMemo()
{
    const int row = SelectedRow(m_memoList, m_memoRows.size(), "您还没有选择要删除的记录!");
    if (row < 0 || !ConfirmDelete()) return;
    m_memoRows.erase(m_memoRows.begin() + row);
    m_bNamesChanged = TRUE;
    FillMemoList();
}

void CMemoInfoPage::OnExport()
{
    if (m_pLinks != nullptr && m_pLinks->exportMemoGroups) m_pLinks->exportMemoGroups();
}

void CMemoInfoPage::OnImport()
{
    // Leaving here also skips the reload, so without an import callback the unapplied changes stay
    // on the page.
    if (m_pLinks == nullptr || !m_pLinks->importMemoGroups) return;
    m_pLinks->importMemoGroups();
    // The import wrote into the settings: what the page held unapplied is dropped.
    Load();
}

BOOL CMemoInfoPage::Apply()
{
    CSettings& settings = *m_pSettings;
    // The maps are cleared first because deleted rows can vanish only that way; writing the
    // remaining rows over the old map would keep them. A kind that was not flagged is left alone,
    // including entries that Load gave no row.
    if (m_bNamesChanged) {
        settings.memoNickNames.clear();
        settings.memoUsesInfos.clear();
        for (const MemoRow& row : m_memoRows) {
            settings.memoNickNames[row.key] = row.name;
            // Each name gets an entry here, even when its info text is empty.
            settings.memoUsesInfos[row.key] = row.info;
        }
    }
    if (m_bGroupsChanged) {
        settings.memoGroupNames.clear();
        for (const GroupRow& row : m_groupRows)
            settings.memoGroupNames[row.key] = row.group;
    }
    // Where a removed entry held goes with it.
    ForgetUnmarkedPlaces(settings);
    // The buddy view is refreshed only after the maps are rebuilt and ForgetUnmarkedPlaces has
    // run, so it never sees a half-written state.
    if ((m_bNamesChanged || m_bGroupsChanged) && m_pLinks != nullptr && m_pLinks->reapplyMemoToBuddyView)
        m_pLinks->reapplyMemoToBuddyView();
    // A second Apply without further edits then leaves the maps as they are.
    m_bGroupsChanged = m_bNamesChanged = FALSE;
    return TRUE;
}
