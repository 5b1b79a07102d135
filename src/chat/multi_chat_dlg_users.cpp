// The recipient list of the multi-person window: every known buddy in the order of the chosen column,
// the chosen recipients as its selected rows, kept current while the window is seen, and its menu.
#include "chat/chat_log_access.h"
#include "chat/multi_chat_dlg.h"
#include "chat/multi_chat_owner.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/icon_menu.h"
#include "controls/menu_table.h"
#include "controls/plugin_menus.h"
#include "net/buddy_identity.h"
#include "net/buddy_order.h"
#include "net/list_update_count.h"
#include "net/buddy_list.h"
#include "net/msg_manager.h"
#include "platform/text_encoding.h"

#include <QCursor>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableWidgetItem>

#include <cstring>
#include <set>

namespace {

// Index of the last of the six texts RecipientRowTexts returns; a field added there has to be
// counted here.
constexpr int kLastRowField = 5;
constexpr std::size_t kMaxCaptionLength = 256;

// Each row carries its buddy's address as item data. It is a bare pointer, so a row has to go
// before its record does.
BuddyRecord* RecordOfRow(const CUserListCtrl& list, int row)
{
    return reinterpret_cast<BuddyRecord*>(list.GetItemData(row));
}

// While a list is rebuilt the senders refuse to send.
struct ListBusy {
    // A counter and not a flag, because these nest: FillUserList holds one while each AddUser it
    // calls takes another, and the end of the inner one must not free the senders.
    ListBusy() { ++ListUpdateCount; }
    ~ListBusy() { --ListUpdateCount; }
    ListBusy(const ListBusy&) = delete;
    ListBusy& operator=(const ListBusy&) = delete;
};

}  // namespace

// Address and port have to match together, so another client at the same address but on a
// different port still counts as somebody to send to.
BOOL CMultiChatDlg::IsOwnEntry(const BuddyRecord& buddy) const
{
    if (m_pMsgManager == nullptr) return FALSE;
    const LocalIdentity self = m_pMsgManager->Identity();
    return self.address != 0 && buddy.address == self.address && buddy.port == self.port;
}

// The refill passes no preselection, so new columns cost the user the chosen recipients. In a
// hidden window the list stays empty until the next FillUserList.
void CMultiChatDlg::RebuildUserColumns()
{
    if (m_pSettings == nullptr || GetSafeHwnd() == nullptr) return;
    m_listUsers.setRowCount(0);
    m_listUsers.setColumnCount(0);
    m_listUsers.SetColumns(std::string(FixedFieldText(m_pSettings->ListColStryle_STR)));
    ApplyColumnWidths();
    if (isVisible()) FillUserList(FALSE, 0, "", FALSE, "");
}

// Rebuilds the rows from the buddy list through AddUser, leaving out the black-list group, then
// selects rows if asked to. An earlier selection goes with the old rows, so the chosen count
// starts again at zero.
void CMultiChatDlg::FillUserList(BOOL preselect, DWORD groupId, const std::string& groupName, BOOL peerGroup,
                                 const std::string& idList)
{
    if (m_pHosts == nullptr) return;
    m_listUsers.setRowCount(0);
    m_listUsers.setUpdatesEnabled(false);
    const ListBusy busy;
    const CBuddyList& hosts = *m_pHosts;
    for (int i = 0; i < hosts.GetCount(); ++i) {
        BuddyRecord* buddy = hosts.GetAt(i);
        if (buddy != nullptr && std::strcmp(buddy->localGroup, kBlackListGroup) != 0) AddUser(buddy, FALSE);
    }
    m_listUsers.setUpdatesEnabled(true);
    ApplyColumnWidths();
    m_listUsers.setFocus();
    m_nChosenCount = 0;
    if (!preselect) return;

    auto selectRow = [this](int row) {
        m_listUsers.selectionModel()->select(m_listUsers.model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // With no group given, the buddies selected in the owner's view become the recipients. There
    // is no return here: the loop further down still adds the buddies named in idList.
    if (groupId == 0 && groupName.empty() && m_pOwner != nullptr) {
        for (BuddyRecord* chosen : m_pOwner->SelectedBuddies())
            for (int row = 0; row < m_listUsers.rowCount(); ++row)
                if (RecordOfRow(m_listUsers, row) == chosen) {
                    selectRow(row);
                    break;
                }
        RecountChosen();
    }
    const RecipientPreselection by{groupId, groupName, peerGroup, idList};
    PreselectionContext context;
    if (m_pMsgManager != nullptr) context.ownIdentity = m_pMsgManager->Identity().macText;
    if (m_pSettings != nullptr) {
        context.memoGroups = &m_pSettings->memoGroupNames;
        // A buddy whose standing is kClaims is treated by IsPreselected as having no memo group.
        context.memoHolds = [this](const BuddyRecord& buddy) {
            return MemoStandingOf(buddy, *m_pSettings) != MemoStanding::kClaims;
        };
    }
    context.isRoomMember = [this](const std::string& key) { return m_pOwner != nullptr && m_pOwner->IsGroupRoomMember(key); };
    for (int row = 0; row < m_listUsers.rowCount(); ++row)
        if (const BuddyRecord* buddy = RecordOfRow(m_listUsers, row); buddy != nullptr && IsPreselected(*buddy, by, context))
            selectRow(row);
    RecountChosen();
}

// Puts one buddy in at its sorted place, so a newcomer needs no refill. It does not look for a row
// the buddy already has: callers add a buddy once.
void CMultiChatDlg::AddUser(BuddyRecord* buddy, BOOL adjustColumns)
{
    // The user's own entry of the list is nobody to send to.
    if (buddy == nullptr || IsOwnEntry(*buddy)) return;
    const ListBusy busy;
    const std::vector<std::string> texts = RecipientRowTexts(*buddy);
    BuddyOrderRules rules;
    if (m_pSettings != nullptr) rules = {m_pSettings->SORT_STR, std::string(FixedFieldText(m_pSettings->GROUPNAMESTR_STR))};
    // The binary search relies on the rows already standing in the order of m_nSortKey and
    // m_bSortDescending, so a change of either needs a full refill, as in OnUserListColumnClick.
    const int row = BinaryInsertionIndex(
        m_listUsers.rowCount(),
        [&](int at) { return CompareBuddyRecords(buddy, RecordOfRow(m_listUsers, at), m_nSortKey, m_bSortDescending, rules); },
        false);
    // Zero tells SettleRecipientImage that there is no photo; the owner is not asked to load one
    // when headPictureLength is zero.
    const int headPhoto = buddy->extensionLevel != 0 && buddy->headPictureLength != 0 && m_pOwner != nullptr
                              ? m_pOwner->LoadHeadPhoto(*buddy)
                              : 0;
    m_listUsers.SetRow(row, kLastRowField, &texts, SettleRecipientImage(*buddy, headPhoto));
    m_listUsers.SetItemData(row, reinterpret_cast<quintptr>(buddy));
    if (adjustColumns) ApplyColumnWidths();
    setWindowTitle(GbkToQString("与多人对话中---(在线人数: " + std::to_string(m_listUsers.rowCount()) + ")"));
    InvalidateCountArea(0);
}

// Finds the row by comparing pointers and never reads the record. A buddy without a row changes
// nothing.
void CMultiChatDlg::RemoveUser(BuddyRecord* buddy)
{
    const ListBusy busy;
    for (int row = 0; row < m_listUsers.rowCount(); ++row) {
        if (RecordOfRow(m_listUsers, row) != buddy) continue;
        m_listUsers.removeRow(row);
        setWindowTitle(GbkToQString("与多人对话中---(在线人数: " + std::to_string(m_listUsers.rowCount()) + ")"));
        InvalidateCountArea(0);
        return;
    }
}

void CMultiChatDlg::RemoveAllUsers()
{
    m_listUsers.setRowCount(0);
    InvalidateCountArea(0);
}

std::vector<BuddyRecord*> CMultiChatDlg::SelectedRecipients() const
{
    // The set puts the rows in ascending order, so recipients come out as listed and not in the
    // order they were clicked.
    std::set<int> rows;
    for (const QModelIndex& index : m_listUsers.selectionModel()->selectedRows()) rows.insert(index.row());
    std::vector<BuddyRecord*> recipients;
    for (const int row : rows)
        if (BuddyRecord* buddy = RecordOfRow(m_listUsers, row)) recipients.push_back(buddy);
    return recipients;
}

// Has to follow a change of selection: SelectedRecipients reads the selection itself, but the
// painted count shows this member.
void CMultiChatDlg::RecountChosen()
{
    m_nChosenCount = static_cast<int>(m_listUsers.selectionModel()->selectedRows().size());
    InvalidateCountArea(1);
}

void CMultiChatDlg::OnUserListDoubleClick()
{
    const std::vector<BuddyRecord*> chosen = SelectedRecipients();
    if (chosen.empty() || !m_engine.HasEngine() || m_pOwner == nullptr) return;
    m_pOwner->OpenChatWith(chosen.front());
}

void CMultiChatDlg::OnUserListColumnClick(int column)
{
    if (column < 0 || column >= m_listUsers.columnCount()) return;
    // Each click on a valid column turns the direction round, even when it is not the column
    // clicked last. The sort key changes only if SortKeyOfColumnCaption knows the caption;
    // otherwise the old key is sorted the other way.
    m_bSortDescending = !m_bSortDescending;
    const QTableWidgetItem* header = m_listUsers.horizontalHeaderItem(column);
    std::string caption = header != nullptr ? QStringToGbk(header->text()) : std::string();
    if (caption.size() > kMaxCaptionLength) caption.resize(kMaxCaptionLength);
    if (const int key = SortKeyOfColumnCaption(caption); key >= 0) m_nSortKey = key;
    FillUserList(FALSE, 0, "", FALSE, "");
}

void CMultiChatDlg::ShowUserListMenu()
{
    const auto menu = BuildMenu({MenuCommand(kMultiSelectAll, "全选"), MenuCommand(kMultiSelectNone, "全不选"),
                                 MenuSeparator(), MenuCommand(kMultiLargeIcons, "显示大图标"),
                                 MenuCommand(kMultiSmallIcons, "显示小图标"), MenuSeparator(),
                                 MenuCommand(kMultiTransferMonitor, "文件下载监视"),
                                 MenuCommand(kMultiAllChatLogs, "查看全部聊天记录"), MenuSeparator(),
                                 MenuCommand(kMultiSearch, "搜索"), MenuSeparator(), MenuCommand(kMultiRefresh, "刷新")});
    // The viewer of the whole log needs the application, which a window in a test may lack.
    UpdateMenuStates(menu.get(), [](UINT id) {
        return CommandState{id != kMultiAllChatLogs || GetChatLogAccess().openViewer != nullptr, false};
    });
    // Inserted after the states are set, so the state function above is not asked about the plugin
    // items.
    InsertPluginMenuItems(TK_MenuMultiChatUsers, menu.get());
    if (const UINT id = TrackChatMenu(menu.get(), QCursor::pos())) OnCommand(id);
}

void CMultiChatDlg::UseLargeIcons(BOOL large)
{
    if (m_pSettings == nullptr) return;
    m_listUsers.UseAppImageList(large);
    m_listUsers.viewport()->update();
    m_pSettings->MutiLargeImage = large ? 1 : 0;
    SaveMainValues();
}

// Needs the settings to be present; UseLargeIcons checks that before it calls.
void CMultiChatDlg::SaveMainValues()
{
    m_pSettings->Save(1, TRUE, FALSE);
}

// A chosen item runs through OnCommand, as in ShowUserListMenu; an id of zero runs nothing.
void CMultiChatDlg::ShowSendOptions()
{
    const CSettings* settings = m_pSettings;
    if (const UINT id = TrackSendOptionsMenu(TK_MenuMultiSendOptions, [settings](QMenu* menu) {
            UpdateMenuStates(menu, [settings](UINT item) { return SendOptionState(settings, kMultiChatOptions, item); });
        }))
        OnCommand(id);
}
