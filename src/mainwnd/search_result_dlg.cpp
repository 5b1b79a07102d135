/*
 * Search fills m_results from the panel's hosts, and a list row's number is its index there, which
 * is how SelectedRows turns the selection back into results. Double clicks and the context menu
 * reach the list's viewport and are caught by eventFilter; a chosen menu item runs through
 * m_commands. Actions on a buddy look it up again by address instead of keeping the record from
 * the search. The popup hides itself by two routes, the polling of CheckFocus and the loss of
 * activation in changeEvent. m_pPanel and m_pSearchEdit are set from outside.
 */
#include "mainwnd/search_result_dlg.h"

#include "chat/chat_dlg.h"
#include "chat/plugin_user_keys.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/dropped_files.h"
#include "controls/hyper_link.h"
#include "controls/menu_table.h"
#include "controls/plugin_menus.h"
#include "controls/user_list_ctrl.h"
#include "desktop/file_dialog.h"
#include "desktop/widget_windows.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_search.h"
#include "mainwnd/shell_services.h"
#include "net/buddy_list.h"
#include "net/msg_engine.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include <algorithm>
#include <set>

namespace {

constexpr int kRowHeight = 32;
constexpr int kWebBarHeight = 13;
constexpr int kFocusCheckMs = 100;
// Grid lines, full-row select, one-click activation, hot underline.
constexpr DWORD kResultListStyles = 0x861;
constexpr const char* kForumLinkText = "去托维克论坛搜索托维克问题建议及技巧";
// The forum's search page, below the web service's address.
constexpr const char* kForumSearchPage = "/search.php";
constexpr const char* kMoveToGroupText = "把好友移动到组...";

// The first buddy with this address wins; empty slots are skipped, and null means that no buddy in
// the list has it now.
BuddyRecord* FindBuddyByAddress(const CBuddyList& buddies, DWORD address)
{
    for (int i = 0; i < buddies.GetCount(); ++i) {
        BuddyRecord* buddy = buddies.GetAt(i);
        if (buddy != nullptr && buddy->address == address) return buddy;
    }
    return nullptr;
}

}  // namespace

CSearchResultDlg::CSearchResultDlg(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      m_forumLink(new CHyperLink(this)),
      m_list(new CUserListCtrl(this))
{
    // The popup appears while the user is typing; taking the activation would pull the keyboard
    // away from the search box.
    setAttribute(Qt::WA_ShowWithoutActivating);
    CreateWindowHandle();
    m_forumLink->setObjectName(QStringLiteral("1238"));
    m_forumLink->setText(GbkToQString(kForumLinkText));
    m_forumLink->SetOpaque(TRUE);
    m_list->setObjectName(QStringLiteral("1081"));
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | kResultListStyles);
    m_list->UseAppImageList(TRUE);
    m_list->SetColumns("123456");
    // An item view receives its mouse and context menu events on the viewport, so a filter on the
    // list itself would miss them.
    m_list->viewport()->installEventFilter(this);
    RegisterCommands();
    m_focusTimer.setInterval(kFocusCheckMs);
    QObject::connect(&m_focusTimer, &QTimer::timeout, this, [this] { CheckFocus(); });
}

CSearchResultDlg::~CSearchResultDlg()
{
    DestroyWindow();
}

void CSearchResultDlg::Search(const std::string& text, const QRect& barRect)
{
    if (m_pPanel == nullptr) return;
    // Replacing the results invalidates the pointers SelectedRows handed out before. The list is
    // refilled straight after, so that its row numbers match the new results.
    m_results = SearchBuddies(m_pPanel->Engine().Hosts(), text);
    FillList();
    const int n = static_cast<int>(m_results.size());
    // Both forms leave the list room for n + 2 rows. With 3 results and the web bar the height is
    // 32 * 3 + 77 = 173, and 173 - 13 for the bar leaves 160; without it, 32 * 5 = 160. No result
    // still gives a popup two rows high.
    const int height = m_bShowWebBar ? kRowHeight * n + 77 : kRowHeight * (n + 2);
    setGeometry(barRect.left(), barRect.bottom() + 1, barRect.width(), height);
    if (m_bShowWebBar) {
        // Greyed while the settings name no web service.
        const CSettings* settings = m_pPanel->Engine().Settings();
        const std::string page =
            settings != nullptr ? settings->ServicePage(kForumSearchPage) : std::string();
        m_forumLink->SetURL(page);
        m_forumLink->setEnabled(!page.empty());
    }
    m_forumLink->setVisible(m_bShowWebBar != 0);
    // A popup that keeps its size gets no resize event, so a changed m_bShowWebBar takes effect
    // through this call.
    LayOut();
    show();
    m_focusTimer.start();
}

void CSearchResultDlg::FillList()
{
    FillPickRows(m_list, m_results);
    m_list->AutoSizeColumns();
}

void CSearchResultDlg::OpenChat(const BuddyPickRow& row)
{
    if (m_pPanel == nullptr) return;
    if (BuddyRecord* buddy = FindBuddyByAddress(m_pPanel->Engine().Hosts(), row.address))
        m_pPanel->OpenChatWith(buddy);
}

// The selection model reports cells, so a fully selected row comes up once per column; the set
// reduces it to one number and sorts the rows. The pointers go into m_results and hold until the
// next Search.
std::vector<const BuddyPickRow*> CSearchResultDlg::SelectedRows() const
{
    std::set<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes()) rows.insert(index.row());
    std::vector<const BuddyPickRow*> selected;
    for (const int row : rows)
        if (row < static_cast<int>(m_results.size())) selected.push_back(&m_results[row]);
    return selected;
}

std::unique_ptr<QMenu> CSearchResultDlg::MakeContextMenu() const
{
    std::unique_ptr<QMenu> menu = BuildMenu({
        MenuCommand(ID_SEARCH_SEND_MESSAGE, "发送消息"),
        MenuCommand(ID_SEARCH_SEND_FILES, "发送文件"),
        MenuCommand(ID_SEARCH_SEND_FOLDER, "发送文件夹"),
        MenuSeparator(),
        MenuCommand(ID_SEARCH_MEMO_NAME, "更改用户名及用户资料"),
        Submenu(kMoveToGroupText, {MenuCommand(ID_SEARCH_MOVE_TO_GROUP_FIRST, "")}),
    });
    // One item per buddy group, in the settings' order.
    if (QMenu* groups = FindMenuItemByText(menu.get(), kMoveToGroupText)) {
        // The submenu was built with one blank placeholder item, which makes way for the groups.
        // Item i carries the first id plus i: the third group gets 32964 + 2 = 32966.
        groups->clear();
        const CSettings* settings = m_pPanel != nullptr ? m_pPanel->Engine().Settings() : nullptr;
        if (settings != nullptr) {
            for (std::size_t i = 0; i < settings->MemberGroups.size(); ++i)
                groups->addAction(GbkToQString(std::string(FixedFieldText(settings->MemberGroups[i].name))))
                    ->setData(static_cast<int>(ID_SEARCH_MOVE_TO_GROUP_FIRST + i));
        }
    }
    UpdateMenuStates(menu.get(), [this](UINT id) { return m_commands.StateOf(id); });
    // Nothing on the popup's command route files a buddy into a group: the entry stays greyed.
    if (QMenu* groups = FindMenuItemByText(menu.get(), kMoveToGroupText)) groups->menuAction()->setEnabled(false);
    InsertPluginMenuItems(TK_MenuSearchResults, menu.get());
    return menu;
}

// Sending a message needs no selection, since SendMessageToSelected also handles none. The memo
// name does need one, and a panel: EditMemoNameOfSelected takes the first row and the panel
// without checking again.
BOOL CSearchResultDlg::IsCommandAvailable(UINT id) const
{
    switch (id) {
        case ID_SEARCH_SEND_MESSAGE:
            return TRUE;
        case ID_SEARCH_SEND_FILES:
        case ID_SEARCH_SEND_FOLDER:
            return m_pPanel != nullptr && m_pPanel->Engine().Settings() != nullptr;
        case ID_SEARCH_MEMO_NAME:
            return !SelectedRows().empty() && m_pPanel != nullptr && m_pPanel->Engine().Settings() != nullptr;
        default:
            return FALSE;
    }
}

void CSearchResultDlg::RegisterCommands()
{
    // The plug-ins' items learn the selected users that have a record, in list order.
    AddPluginCommands(m_commands, {TK_MenuSearchResults}, [this](std::int32_t) {
        std::vector<const BuddyRecord*> users;
        for (const BuddyPickRow* row : SelectedRows())
            if (row->record != nullptr) users.push_back(row->record);
        return MakePluginUserSelection(users);
    });
    const CommandTable::Update available = [this](UINT id) { return CommandState{IsCommandAvailable(id) != 0, false}; };
    // Checks availability again when the command runs, because the selection or the settings may
    // have changed since the menu showed its states.
    const auto whenAvailable = [this](void (CSearchResultDlg::*action)()) {
        return [this, action](UINT id) {
            if (IsCommandAvailable(id)) (this->*action)();
        };
    };

    m_commands.Add(ID_SEARCH_SEND_MESSAGE, 0, whenAvailable(&CSearchResultDlg::SendMessageToSelected), available);
    m_commands.Add(ID_SEARCH_SEND_FILES, 0, whenAvailable(&CSearchResultDlg::ChooseAndSendFiles), available);
    m_commands.Add(ID_SEARCH_SEND_FOLDER, 0, whenAvailable(&CSearchResultDlg::ChooseAndSendFolder), available);
    m_commands.Add(ID_SEARCH_MEMO_NAME, 0, whenAvailable(&CSearchResultDlg::EditMemoNameOfSelected), available);
}

void CSearchResultDlg::OnCommand(UINT id)
{
    m_commands.Run(id);
}

void CSearchResultDlg::SendMessageToSelected()
{
    const std::vector<const BuddyPickRow*> selected = SelectedRows();
    if (selected.size() == 1) {
        OpenChat(*selected.front());
        return;
    }
    // Each identity is followed by "#", the last one too: rows A and B give "A#B#", and no
    // selection gives an empty string.
    std::string recipients;
    for (const BuddyPickRow* row : selected) recipients += std::string(FixedFieldText(row->identity)) + "#";
    if (m_pPanel != nullptr) m_pPanel->Shell().OpenMultiChat(0, "", 0, recipients);
}

void CSearchResultDlg::EditMemoNameOfSelected()
{
    // The row's buddy, found again by its address: it may have left since the search.
    const std::vector<const BuddyPickRow*> selected = SelectedRows();
    if (BuddyRecord* buddy = FindBuddyByAddress(m_pPanel->Engine().Hosts(), selected.front()->address))
        m_pPanel->EditMemoName(buddy);
}

void CSearchResultDlg::ChooseAndSendFiles()
{
    SendPathsToFirstSelected(ChooseOpenFiles(WindowOfWidget(this), true));
}

void CSearchResultDlg::ChooseAndSendFolder()
{
    SendPathsToFirstSelected(ChooseFolder(WindowOfWidget(this), "增加文件夹:"));
}

// Further selected buddies are ignored. The selection is read only now, after the chooser has
// returned, and nothing happens when there are no paths, no selected row, the buddy has left or no
// chat window opens. The files are queued before the chat's list is filled, so that it can show
// them.
void CSearchResultDlg::SendPathsToFirstSelected(const std::vector<std::string>& paths)
{
    const std::vector<const BuddyPickRow*> selected = SelectedRows();
    if (paths.empty() || selected.empty() || m_pPanel == nullptr) return;
    BuddyRecord* buddy = FindBuddyByAddress(m_pPanel->Engine().Hosts(), selected.front()->address);
    CChatDlg* chat = buddy != nullptr ? m_pPanel->OpenChatWith(buddy) : nullptr;
    if (chat == nullptr) return;
    chat->QueueSendFiles(GatherDroppedFiles(paths));
    chat->FillSendFileList(FALSE);
}

void CSearchResultDlg::ShowContextMenu(const QPoint& globalPos)
{
    std::unique_ptr<QMenu> menu = MakeContextMenu();
    // The result is null when the menu is dismissed. The action belongs to the menu, which
    // therefore has to live until its id is read.
    if (QAction* chosen = menu->exec(globalPos)) OnCommand(chosen->data().toUInt());
}

void CSearchResultDlg::CheckFocus()
{
    // Covers a popup hidden by other code: the timer stops itself at the next tick, and the next
    // Search starts it again.
    if (!isVisible()) {
        m_focusTimer.stop();
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus == this || focus == m_list || focus == m_pSearchEdit || (focus != nullptr && isAncestorOf(focus)))
        return;
    hide();
    m_focusTimer.stop();
}

// Hides at once when the popup was the active window and loses that, without waiting up to 100 ms
// for the next focus check.
void CSearchResultDlg::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
        hide();
        m_focusTimer.stop();
    }
}

// Both events are consumed, so the list does not handle them as well. A double click opens the
// first selected row in list order, and does nothing when no row is selected.
bool CSearchResultDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const std::vector<const BuddyPickRow*> selected = SelectedRows();
            if (!selected.empty()) OpenChat(*selected.front());
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSearchResultDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void CSearchResultDlg::LayOut()
{
    if (m_bShowWebBar) {
        m_forumLink->setGeometry(0, 0, width(), kWebBarHeight);
        m_list->setGeometry(0, kWebBarHeight, width(), height() - kWebBarHeight);
    } else {
        m_list->setGeometry(0, 0, width(), height());
    }
}
