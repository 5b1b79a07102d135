#pragma once
// The popup under the search bar that lists the buddies found (at most ten): a double click or Enter
// opens a chat, its context menu sends a message, files or a folder to the selected buddies.
#include "controls/command_table.h"
#include "mainwnd/buddy_pick_row.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QRect>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CBuddyPanelDlg;
class CHyperLink;
class CUserListCtrl;
class QMenu;

// The context menu's commands.
constexpr UINT ID_SEARCH_SEND_MESSAGE = 32963;
constexpr UINT ID_SEARCH_SEND_FILES = 33124;
constexpr UINT ID_SEARCH_SEND_FOLDER = 33125;
constexpr UINT ID_SEARCH_MEMO_NAME = 32962;
// "把好友移动到组..." lists the groups from here on; nothing here files a buddy, so it stays greyed.
constexpr UINT ID_SEARCH_MOVE_TO_GROUP_FIRST = 32964;

class CSearchResultDlg : public QWidget, public MessageWindow {
public:
    explicit CSearchResultDlg(QWidget* owner);
    ~CSearchResultDlg() override;

    // Searches the panel's host list for the text (GBK, trailing blanks already removed) and shows
    // the popup under the bar's rectangle (screen coordinates) without taking the focus.
    void Search(const std::string& text, const QRect& barRect);
    void FillList();
    // The chat with the row's buddy, found again by its address (it may have left meanwhile).
    void OpenChat(const BuddyPickRow& row);
    // The rows selected in the list, in list order.
    std::vector<const BuddyPickRow*> SelectedRows() const;

    // The context menu with its items' states from the command table; the chosen command runs its
    // row, which acts only while the command is available.
    std::unique_ptr<QMenu> MakeContextMenu() const;
    BOOL IsCommandAvailable(UINT id) const;
    void OnCommand(UINT id);
    // Files chosen for the first selected buddy go to its chat window's file list, not yet sent.
    void SendPathsToFirstSelected(const std::vector<std::string>& paths);

    // Hides the popup once the keyboard focus is neither in it nor in the search box.
    void CheckFocus();

    std::vector<BuddyPickRow> m_results;
    CBuddyPanelDlg* m_pPanel = nullptr;
    int m_bShowWebBar = 1;
    QWidget* m_pSearchEdit = nullptr;
    CHyperLink* m_forumLink;  // control 1238
    CUserListCtrl* m_list;    // control 1081

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RegisterCommands();
    // A message to the one selected buddy opens its chat; to none or several, the multi-person window
    // with them chosen.
    void SendMessageToSelected();
    void EditMemoNameOfSelected();
    void LayOut();
    void ShowContextMenu(const QPoint& globalPos);
    void ChooseAndSendFiles();
    void ChooseAndSendFolder();

    QTimer m_focusTimer;
    CommandTable m_commands;
};
