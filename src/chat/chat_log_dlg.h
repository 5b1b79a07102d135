#pragma once
// The viewer of the whole chat log "查看聊天记录": the users of the log, the records in pages of 20
// (all of them, or those of the chosen users), a search over every text, a filter by days, export
// to a text or web file, and deletion of chosen users' records or of all. The log is read through
// the reader, which never holds it whole; only the page shown is drawn.
#include "chat/chat_log_models.h"
#include "chat/chat_log_pages.h"
#include "chat/chat_log_reader.h"
#include "chat/msg_rich_edit.h"
#include "platform/message_window.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class CSettings;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class CChatLogDlg : public QWidget, public MessageWindow {
public:
    // Control ids of the window.
    enum : int {
        kRefresh = 1002,
        kFind = 1003,
        kClose = 1035,
        kUserList = 1081,
        kDeleteLogs = 1090,
        kView = 1091,
        kFrame = 1092,
        kResultList = 1093,
        kFindLabel = 1094,
        kFindText = 1095,
        kFirstPage = 1170,
        kPrevPage = 1171,
        kNextPage = 1172,
        kLastPage = 1173,
        kPageLabel = 1174,
        kGoToLabel = 1175,
        kPageUnit = 1176,
        kPageChooser = 1177,
        kDaysOn = 1178,
        kFromDay = 1179,
        kToDay = 1180,
        kExport = 1181,
        kDamageNote = 1182,
    };

    explicit CChatLogDlg(CSettings* settings);
    ~CChatLogDlg() override;

    // Reads the log again (writing paused meanwhile) and shows the last page of all records.
    void LoadLog();
    void OnClickUserList();
    void OnColumnClickUserList(int column);
    void OnFind();
    void OnDblClkResultList(int row);
    void OnFirstPage();
    void OnPrevPage();
    void OnNextPage();
    void OnLastPage();
    void OnSelectPage(int entry);
    void OnRefresh();
    void OnDeleteLogs();
    void OnExport();
    // The days filter changed: the records shown are chosen again.
    void OnDaysChanged();

    // What the window shows, for tests and the export.
    const ChatLogReader& Log() const { return m_log; }
    bool ShowsResults() const;
    int CurrentPage() const { return m_page.current; }
    int PageCount() const { return m_page.count; }
    std::vector<std::uint32_t> ShownRecords() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Links of the view show the link cursor and open on a click.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutControls();
    void ShowPage();
    void ShowView(bool view);
    // The days chosen in the filter; none while it is off.
    ChatLogFilter DaysFilter() const;
    // The records pages run over: all of them (within the days), or the selection.
    std::size_t SourceSize() const;
    std::uint32_t SourceAt(std::size_t position) const;
    std::vector<std::uint32_t> Source() const;
    void CollectAll();
    void CollectSelectedUsers();
    // Sets the users of the person on the row of the user list.
    void MarkPersonOfRow(std::vector<bool>& users, int row) const;

    CSettings* m_pSettings;
    ChatLogReader m_log;
    int m_mode = 1;  // 1: all records, 0: the selection
    std::vector<std::uint32_t> m_selection;
    std::vector<std::vector<std::uint32_t>> m_people;  // the user list's people, each its users
    std::vector<std::size_t> m_personOf;               // by user
    std::optional<std::vector<std::uint32_t>> m_allWithinDays;  // while the days filter is on
    ChatLogPage m_page;
    bool m_sortAscending = false;

    ChatLogTableModel m_userModel{{"用户名", "主机", "登录名", "组名", "MAC地址", "IP地址"}, ChatLogUserCell()};
    ChatLogTableModel m_resultModel{{"用户名", "主机", "IP地址", "内容"}, ChatLogResultCell([] {
                                        const ChatLogAccess& access = GetChatLogAccess();
                                        return access.ownHost ? access.ownHost() : ChatLogOwnHost{};
                                    })};
    ChatLogPageListModel m_pageModel;

    QTableView* m_users;
    QGroupBox* m_frame;
    CMsgRichEdit* m_view;
    QTableView* m_results;
    std::vector<QWidget*> m_paging;
    QPushButton* m_first;
    QPushButton* m_prev;
    QPushButton* m_next;
    QPushButton* m_last;
    QLabel* m_pageLabel;
    QLabel* m_goTo;
    QComboBox* m_pageChooser;
    QLabel* m_pageUnit;
    QPushButton* m_refresh;
    QPushButton* m_delete;
    QLabel* m_findLabel;
    QLineEdit* m_findText;
    QPushButton* m_find;
    QPushButton* m_close;
    QCheckBox* m_daysOn;
    QDateEdit* m_fromDay;
    QLabel* m_toLabel;
    QDateEdit* m_toDay;
    QPushButton* m_export;
    QLabel* m_damageNote;
};
