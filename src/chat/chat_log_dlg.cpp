/*
 * Shows the chat log by person and page, and searches, exports and deletes its records. LoadLog
 * reads the file into m_log while the writer is paused; the tables, selections and pages then hold
 * only user and record numbers into m_log, so they must be renewed whenever it is read again.
 * ShowPage draws one page of the current source: the whole log when m_mode is 1, or m_selection
 * when it is 0. A search puts a result table in place of the view, and a double click there leads
 * back to the page that holds the record.
 */
#include "chat/chat_log_dlg.h"

#include "chat/chat_history.h"
#include "chat/chat_log_access.h"
#include "chat/tagged_view_insert.h"
#include "chat/view_links.h"
#include "common/settings.h"
#include "controls/dialog_fields.h"
#include "desktop/file_dialog.h"
#include "desktop/window_opacity.h"
#include "platform/file_system.h"
#include "platform/mapped_file.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

#include <algorithm>
#include <cstdio>

namespace {

QTableView* ReportList(QWidget* parent, int id, QAbstractItemModel* model, const std::vector<int>& widths)
{
    auto* list = new QTableView(parent);
    list->setObjectName(QString::number(id));
    // The model comes before the widths, because the columns to be sized exist only once it is
    // set.
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(20);
    list->setShowGrid(true);
    for (std::size_t i = 0; i < widths.size(); ++i)
        list->setColumnWidth(static_cast<int>(i), widths[i]);
    // The last column takes the room left over, so its entry in widths does not decide its final
    // size.
    list->horizontalHeader()->setStretchLastSection(true);
    return list;
}

QLabel* Label(QWidget* parent, int id, const char* text)
{
    auto* label = new QLabel(GbkToQString(text), parent);
    label->setObjectName(QString::number(id));
    return label;
}

QDateEdit* DayEdit(QWidget* parent, int id)
{
    auto* edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(QString::number(id));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

// Gives the same day count as DayNumber gives for separators, so the dates chosen here can be
// compared with the days in the log.
int DayOfDate(const QDate& date)
{
    return DayNumber(DateTime{date.year(), date.month(), date.day()});
}

}  // namespace

// The controls are children of this window, so Qt frees them with it. ReportList uses the two
// table models while the members are being initialised, so the class must declare these models
// before the tables.
CChatLogDlg::CChatLogDlg(CSettings* settings)
    : QWidget(nullptr, Qt::Window),
      m_pSettings(settings),
      m_users(ReportList(this, kUserList, &m_userModel, {100, 100, 100, 150, 120, 100})),
      m_frame(new QGroupBox(this)),
      m_view(new CMsgRichEdit(this)),
      m_results(ReportList(this, kResultList, &m_resultModel, {100, 100, 100, 300})),
      m_first(DialogButton(this, kFirstPage, "首页")),
      m_prev(DialogButton(this, kPrevPage, "上页")),
      m_next(DialogButton(this, kNextPage, "下页")),
      m_last(DialogButton(this, kLastPage, "尾页")),
      m_pageLabel(Label(this, kPageLabel, "")),
      m_goTo(Label(this, kGoToLabel, "到第")),
      m_pageChooser(new QComboBox(this)),
      m_pageUnit(Label(this, kPageUnit, "页")),
      m_refresh(DialogButton(this, kRefresh, "刷新")),
      m_delete(DialogButton(this, kDeleteLogs, "删除日志")),
      m_findLabel(Label(this, kFindLabel, "查找内容:")),
      m_findText(new QLineEdit(this)),
      m_find(DialogButton(this, kFind, "查找")),
      m_close(DialogButton(this, kClose, "关闭")),
      m_daysOn(DialogCheckBox(this, kDaysOn, "日期从")),
      m_fromDay(DayEdit(this, kFromDay)),
      m_toLabel(Label(this, 0, "到")),
      m_toDay(DayEdit(this, kToDay)),
      m_export(DialogButton(this, kExport, "导出")),
      m_damageNote(Label(this, kDamageNote, ""))
{
    setWindowTitle(GbkToQString("查看聊天记录"));
    // The viewer is a window beside the main one: closing it never ends the program, even while the
    // main window waits in the tray.
    setAttribute(Qt::WA_QuitOnClose, false);
    CreateWindowHandle();
    m_frame->setObjectName(QString::number(kFrame));
    // The frame's rectangle encloses the view and the paging row, so it has to lie below its
    // siblings in the stacking order.
    m_frame->lower();
    m_view->setObjectName(QString::number(kView));
    m_view->m_pSettings = settings;
    m_view->m_nMode = CMsgRichEdit::kViewMode;
    m_view->setReadOnly(true);
    m_view->SetAutoUrlDetect(TRUE);
    // Mouse events of the view arrive at its viewport, so the filter that follows links has to sit
    // there.
    m_view->viewport()->installEventFilter(this);
    // Without tracking, mouse moves are reported only while a button is held down.
    m_view->viewport()->setMouseTracking(true);
    m_findText->setObjectName(QString::number(kFindText));
    m_pageChooser->setObjectName(QString::number(kPageChooser));
    m_pageChooser->setModel(&m_pageModel);
    m_results->hide();
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_users->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_damageNote->setStyleSheet(QStringLiteral("color: red"));
    m_damageNote->setWordWrap(true);
    m_damageNote->hide();
    // The controls that make sense only beside the paged view; ShowView shows and hides them
    // together.
    m_paging = {m_first, m_prev, m_next, m_last, m_pageLabel, m_goTo, m_pageChooser, m_pageUnit};

    connect(m_users, &QTableView::clicked, this, [this] { OnClickUserList(); });
    connect(m_users->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClickUserList(column); });
    connect(m_results, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { OnDblClkResultList(index.row()); });
    connect(m_find, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(m_findText, &QLineEdit::returnPressed, this, [this] { OnFind(); });
    connect(m_first, &QPushButton::clicked, this, [this] { OnFirstPage(); });
    connect(m_prev, &QPushButton::clicked, this, [this] { OnPrevPage(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNextPage(); });
    connect(m_last, &QPushButton::clicked, this, [this] { OnLastPage(); });
    // The activated signal comes only from the user's choice, so the setCurrentIndex call in
    // ShowPage does not lead back here.
    connect(m_pageChooser, QOverload<int>::of(&QComboBox::activated), this, [this](int entry) { OnSelectPage(entry); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteLogs(); });
    connect(m_export, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    connect(m_daysOn, &QCheckBox::toggled, this, [this] { OnDaysChanged(); });
    // While the box is off the days filter nothing, so a changed date needs no new selection until
    // the box is ticked.
    connect(m_fromDay, &QDateEdit::dateChanged, this, [this] { if (m_daysOn->isChecked()) OnDaysChanged(); });
    connect(m_toDay, &QDateEdit::dateChanged, this, [this] { if (m_daysOn->isChecked()) OnDaysChanged(); });

    if (settings != nullptr) ApplyOpacityPercent(this, settings->OtherOpacity);
    resize(820, 580);
    // Centred on the screen, as the dialog it stands for.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Qt holds back the resize event of a window that is not shown yet, so the first layout is
    // done by hand.
    LayoutControls();
}

CChatLogDlg::~CChatLogDlg()
{
    DestroyWindow();
}

void CChatLogDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
}

// Closing with the close button or box ends the window; Escape only hides it, keeping what it read.
void CChatLogDlg::closeEvent(QCloseEvent* event)
{
    // The models are emptied before the log closes, because the rows they show are numbers into
    // it.
    m_userModel.Reset(nullptr, {});
    m_resultModel.Reset(nullptr, {});
    m_view->ClearAndSetText("");
    m_log.Close();
    // Qt reads this attribute after the close event, so setting it here still frees the object.
    // The window must therefore have been created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}

void CChatLogDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    // Enter presses nothing here; in the search box it has run the search already.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QWidget::keyPressEvent(event);
}

bool CChatLogDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Events that FollowViewLink has used stop here and do not reach the view as well.
    if (watched == m_view->viewport() && FollowViewLink(*m_view, event)) return true;
    return QWidget::eventFilter(watched, event);
}

// The user list takes the left third and the view the rest; the bottom row belongs to the buttons
// and the search box. At 820 x 580, T is 273: the list is 273 x 518, and the view starts at x =
// 283 and measures 528 x 514.
void CChatLogDlg::LayoutControls()
{
    const int W = width(), H = height();
    const int T = static_cast<int>(W * 0.3333333333333333);
    // The days filter sits under the user list, which gives up a row for it.
    m_users->setGeometry(2, 6, T, H - 62);
    m_daysOn->setGeometry(4, H - 52, 64, 20);
    // Both date boxes share what the list's width leaves, but keep at least 60 pixels. With T =
    // 273 each gets 91: the first runs from 68 to 159, the second from 179 to 270.
    m_fromDay->setGeometry(68, H - 53, std::max(60, (T - 90) / 2), 22);
    m_toLabel->setGeometry(70 + std::max(60, (T - 90) / 2), H - 50, 16, 16);
    m_toDay->setGeometry(88 + std::max(60, (T - 90) / 2), H - 53, std::max(60, (T - 90) / 2), 22);
    m_frame->setGeometry(T + 5, 0, 2 * T - 7, H - 28);
    // A note on a damaged log takes a line under the view.
    const int noteRoom = m_damageNote->isHidden() ? 0 : 22;
    // With H = 580 a note shortens the view from 514 to 492, so it ends at 502. The note then fits
    // from 504 to 522, above the paging row at 534.
    m_view->setGeometry(T + 10, 10, 2 * T - 18, H - 66 - noteRoom);
    m_damageNote->setGeometry(T + 10, H - 76, 2 * T - 18, 18);
    // The results leave the row of the export button free, which exports them too.
    m_results->setGeometry(T + 10, 10, 2 * T - 18, H - 66 - noteRoom);
    // The paging row is placed from the right edge at 3 * T leftwards, so it moves with the view's
    // right side.
    m_pageUnit->setGeometry(3 * T - 24, H - 40, 14, 14);
    m_pageChooser->setGeometry(3 * T - 69, H - 46, 42, 20);
    m_goTo->setGeometry(3 * T - 97, H - 40, 26, 14);
    m_pageLabel->setGeometry(3 * T - 225, H - 40, 122, 14);
    m_last->setGeometry(3 * T - 271, H - 46, 45, 20);
    m_next->setGeometry(3 * T - 317, H - 46, 45, 20);
    m_prev->setGeometry(3 * T - 363, H - 46, 45, 20);
    m_first->setGeometry(3 * T - 409, H - 46, 45, 20);
    m_export->setGeometry(T + 10, H - 46, 60, 20);
    m_refresh->setGeometry(5, H - 25, 80, 24);
    m_delete->setGeometry(90, H - 25, 80, 24);
    m_findLabel->setGeometry(197, H - 18, 58, 14);
    m_find->setGeometry(W - 168, H - 25, 80, 24);
    m_close->setGeometry(W - 83, H - 25, 80, 24);
    // The box begins at 260 and is W - 431 wide, so it is hidden as soon as that width would not
    // be positive.
    m_findText->setVisible(W - 171 > 260);
    m_findText->setGeometry(260, H - 25, W - 431, 24);
}

// Reads the file afresh and shows the whole log. The order matters: the tables let go of the old
// log before it closes, the people are grouped once the new one is open, and the page is drawn
// last.
void CChatLogDlg::LoadLog()
{
    m_mode = 1;
    ShowView(true);
    m_selection.clear();
    m_userModel.Reset(nullptr, {});
    m_resultModel.Reset(nullptr, {});
    m_log.Close();
    {
        // The braces keep the pause as short as the reading; grouping and drawing work on m_log
        // while the writer goes on.
        const ChatLogSession session;
        if (!session.Ready()) return;
        m_log.Open(session.Path(), ChatLogReader::DamagedTail::kCut);
    }
    const std::string note = ChatLogDamageNote(m_log.Damages());
    m_damageNote->setText(GbkToQString(note));
    m_damageNote->setVisible(!note.empty());
    // Repeated here because the view's height depends on whether the note has just been shown or
    // hidden.
    LayoutControls();
    m_view->ClearAndSetText("");
    // One row a person, shown under its latest names.
    m_people = ChatLogPeople(m_log);
    // Maps each user number to its entry in m_people, so that a table row can be traced to all the
    // names of one person. If users 1 and 4 are person 0, both elements hold 0.
    m_personOf.assign(m_log.Users().size(), 0);
    std::vector<std::uint32_t> order;
    for (std::size_t person = 0; person < m_people.size(); ++person) {
        for (const std::uint32_t user : m_people[person])
            m_personOf[user] = person;
        // A row carries the number of the person's first user, not the person's own number;
        // MarkPersonOfRow translates it back.
        order.push_back(m_people[person].front());
    }
    m_userModel.Reset(&m_log, std::move(order));
    CollectAll();
    TrimMemoryIfAsked(m_pSettings);
    // Pages count from 1, so 0 names none and leaves the choice to ChatLogPageOf.
    m_page.current = 0;
    ShowPage();
}

// With the box off the filter has no day limits. Callers add their users or search word to it, so
// the days apply to the pages, the selection and the search alike.
ChatLogFilter CChatLogDlg::DaysFilter() const
{
    ChatLogFilter filter;
    if (m_daysOn->isChecked()) {
        filter.fromDay = DayOfDate(m_fromDay->date());
        filter.toDay = DayOfDate(m_toDay->date());
    }
    return filter;
}

// An unset list means no limit by days, and SourceAt then uses the position itself as the record
// number. A list that is set but empty means that no record matched.
void CChatLogDlg::CollectAll()
{
    m_allWithinDays.reset();
    if (m_daysOn->isChecked()) m_allWithinDays = m_log.Select(DaysFilter());
}

void CChatLogDlg::CollectSelectedUsers()
{
    m_selection.clear();
    std::vector<int> rows;
    for (const QModelIndex& index : m_users->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Puts the people in table order, whatever order the selection model reports.
    std::sort(rows.begin(), rows.end());
    // The records of the first chosen user, then those of the next, each in file order.
    for (const int row : rows) {
        // One query per person keeps each person's records together. If the first row has records
        // 2 and 9 and the second has 4, the selection is 2, 9, 4 and so not sorted.
        ChatLogFilter filter = DaysFilter();
        filter.users.assign(m_log.Users().size(), false);
        MarkPersonOfRow(filter.users, row);
        const std::vector<std::uint32_t> records = m_log.Select(filter);
        m_selection.insert(m_selection.end(), records.begin(), records.end());
    }
}

// Goes from the row to its user, from there to the person, and sets the flags of all that person's
// users. It only adds flags, so calls for several rows add up. The vector must have one element
// for each user of m_log.
void CChatLogDlg::MarkPersonOfRow(std::vector<bool>& users, int row) const
{
    const std::uint32_t shown = m_userModel.Rows()[static_cast<std::size_t>(row)];
    for (const std::uint32_t user : m_people[m_personOf[shown]])
        users[user] = true;
}

std::size_t CChatLogDlg::SourceSize() const
{
    if (m_mode == 0) return m_selection.size();
    return m_allWithinDays ? m_allWithinDays->size() : m_log.Count();
}

// Turns a position in the current source into a record number of m_log. The position must be below
// SourceSize, as nothing is checked here.
std::uint32_t CChatLogDlg::SourceAt(std::size_t position) const
{
    if (m_mode == 0) return m_selection[position];
    return m_allWithinDays ? (*m_allWithinDays)[position] : static_cast<std::uint32_t>(position);
}

std::vector<std::uint32_t> CChatLogDlg::Source() const
{
    std::vector<std::uint32_t> records(SourceSize());
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i] = SourceAt(i);
    return records;
}

void CChatLogDlg::ShowView(bool view)
{
    m_results->setVisible(!view);
    m_view->setVisible(view);
    for (QWidget* control : m_paging)
        control->setVisible(view);
}

bool CChatLogDlg::ShowsResults() const
{
    // Asks for the table's own hidden state. isVisible would also be false while the whole window
    // is hidden.
    return !m_results->isHidden();
}

std::vector<std::uint32_t> CChatLogDlg::ShownRecords() const
{
    std::vector<std::uint32_t> shown;
    for (std::size_t i = m_page.first; i < m_page.end && i < SourceSize(); ++i)
        shown.push_back(SourceAt(i));
    return shown;
}

void CChatLogDlg::ShowPage()
{
    m_view->ClearAndSetText("");
    const std::size_t records = SourceSize();
    if (records == 0) {
        // An empty range makes ShownRecords return nothing instead of the previous page's records.
        m_page.first = m_page.end = 0;
        return;
    }
    // Replaces the whole page state: the number, the count and the range of positions, where end
    // is one past the last.
    m_page = ChatLogPageOf(records, m_page.current);
    for (std::size_t i = m_page.first; i < m_page.end; ++i) {
        const ChatLogRecordView record = m_log.View(SourceAt(i));
        AppendTaggedText(*m_view, nullptr, m_pSettings, record.font, std::string(record.text), kTagPicturesFromHistory);
    }
    char label[64];
    std::snprintf(label, sizeof label, "当前第 %d/%d 页", m_page.current, m_page.count);
    m_pageLabel->setText(GbkToQString(label));
    // The entries must exist before one is selected. Page 3 of 7 is entry 2, since the chooser
    // counts from 0.
    m_pageModel.SetCount(m_page.count);
    m_pageChooser->setCurrentIndex(m_page.current - 1);
}

void CChatLogDlg::OnClickUserList()
{
    m_mode = 0;
    if (!m_users->selectionModel()->hasSelection()) return;
    // A click on a person also leaves the search results and brings the paged view back.
    ShowView(true);
    m_view->ClearAndSetText("");
    CollectSelectedUsers();
    TrimMemoryIfAsked(m_pSettings);
    m_page.current = 0;
    ShowPage();
}

// Each click on a heading turns the direction round, whichever column was sorted before. Only the
// order of the rows changes; m_personOf goes by user number and stays right.
void CChatLogDlg::OnColumnClickUserList(int column)
{
    m_sortAscending = !m_sortAscending;
    std::vector<std::uint32_t> order = m_userModel.Rows();
    SortChatLogUsers(order, m_log.Users(), column, m_sortAscending);
    m_userModel.Reset(&m_log, std::move(order));
}

// Searches the records of everyone within the chosen days, whatever is selected in the user list.
// An empty word leaves the window as it is.
void CChatLogDlg::OnFind()
{
    const std::string word = QStringToGbk(m_findText->text());
    if (word.empty()) return;
    ShowView(false);
    ChatLogFilter filter = DaysFilter();
    filter.word = word;
    m_resultModel.Reset(&m_log, m_log.Select(filter));
}

void CChatLogDlg::OnDblClkResultList(int row)
{
    m_mode = 0;
    m_selection.clear();
    m_page.current = 0;
    // Checked before the view changes, so that the row is a valid index below.
    if (row < 0 || row >= static_cast<int>(m_resultModel.Rows().size())) return;
    const std::uint32_t chosen = m_resultModel.Rows()[static_cast<std::size_t>(row)];
    ShowView(true);
    m_view->ClearAndSetText("");
    // The chosen record's user by names and address, identity aside.
    ChatLogFilter filter = DaysFilter();
    filter.users = UsersLike(m_log.Users(), m_log.Users()[m_log.UserOf(chosen)]);
    m_selection = m_log.Select(filter);
    // The binary search needs ascending record numbers, which one Select call gives. The chosen
    // record passed the same days, because OnDaysChanged repeats the search while results are
    // shown.
    const auto at = std::lower_bound(m_selection.begin(), m_selection.end(), chosen);
    // The page is found by a place counted from 1: a record at index 4 is passed as the 5th.
    m_page.current = ChatLogPageHolding(m_selection.size(), static_cast<std::size_t>(at - m_selection.begin()) + 1);
    ShowPage();
}

void CChatLogDlg::OnFirstPage()
{
    m_page.current = 1;
    ShowPage();
}

void CChatLogDlg::OnPrevPage()
{
    // Stays on page 1 when there is none before it; the page is simply drawn again.
    if (m_page.current > 1) --m_page.current;
    ShowPage();
}

void CChatLogDlg::OnNextPage()
{
    if (m_page.current < m_page.count) ++m_page.current;
    ShowPage();
}

void CChatLogDlg::OnLastPage()
{
    // The count is the one the last ShowPage worked out.
    m_page.current = m_page.count;
    ShowPage();
}

void CChatLogDlg::OnSelectPage(int entry)
{
    // A combo box uses -1 for no entry, which would otherwise become page 0.
    if (entry < 0) return;
    m_page.current = entry + 1;
    ShowPage();
}

void CChatLogDlg::OnRefresh()
{
    m_selection.clear();
    LoadLog();
}

// Applies changed days to whatever is shown: the search is run again, or the current source is
// collected anew and its pages start over.
void CChatLogDlg::OnDaysChanged()
{
    if (ShowsResults()) {
        OnFind();
        return;
    }
    // Only the source in use is renewed. The window returns to the whole log through LoadLog
    // alone, which calls CollectAll itself.
    if (m_mode == 0)
        CollectSelectedUsers();
    else
        CollectAll();
    m_page.current = 0;
    ShowPage();
}

void CChatLogDlg::OnDeleteLogs()
{
    {
        // The writer stays paused while the question is open and until the file is rewritten, so
        // nothing is added between reading the appended part and replacing the file.
        const ChatLogSession session;
        if (!session.Ready()) return;
        std::vector<bool> dropped(m_log.Users().size(), false);
        const QModelIndexList rows = m_users->selectionModel()->selectedRows();
        char question[128];
        // No selected row means everyone, and the question says so. Otherwise each row stands for
        // one person, and all the names that person used are dropped.
        if (rows.isEmpty()) {
            std::snprintf(question, sizeof question, "您是否真的要删除所有日志？");
            dropped.assign(dropped.size(), true);
        } else {
            std::snprintf(question, sizeof question, "您是否真的要删除这 %d 个人的日志？", static_cast<int>(rows.size()));
            for (const QModelIndex& row : rows)
                MarkPersonOfRow(dropped, row.row());
        }
        if (MessageBox(GetSafeHwnd(), question, "提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        // What the writer added after the log was read stays, after the records kept.
        MappedFile now;
        std::string_view appended;
        // If 5000 bytes were loaded and the file now has 5300, the last 300 are carried over. They
        // are a view into the mapping, so now must stay open until the write is done.
        if (now.Open(session.Path()) && now.Bytes().size() > m_log.LoadedLength())
            appended = now.Bytes().substr(m_log.LoadedLength());
        const std::string header = ChatLogFileHeader();
        WritePrivateFileAtomically(session.Path(), ChatLogPiecesWithout(m_log, dropped, header, appended));
    }
    // Stands outside the braces, so the first pause has ended before LoadLog takes its own. User
    // and record numbers have changed with the file, so everything is read again.
    LoadLog();
}

void CChatLogDlg::OnExport()
{
    const std::optional<std::string> path = ChooseSaveFile(
        GetSafeHwnd(), {"聊天记录.txt", "txt", "文本文件(*.txt)|*.txt|网页文件(*.html)|*.html;*.htm||"});
    if (!path) return;
    const QString name = GbkToQString(*path);
    // The ending of the chosen name decides the form, in upper or lower case: "a.HTM" gives a web
    // page, and a name with any other ending gives plain text.
    const ChatLogExportForm form = name.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) ||
                                           name.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive)
                                       ? ChatLogExportForm::kHtml
                                       : ChatLogExportForm::kText;
    // What the window shows: the search's results, or the records its pages run over.
    const std::vector<std::uint32_t> records = ShowsResults() ? m_resultModel.Rows() : Source();
    QFile file(name);
    // The steps stop at the first failure, and a short write counts as one. The flush belongs to
    // the test because buffered bytes may fail only when they go out, for example on a full disk.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         ExportChatLogRecords(m_log, records, form, [&file](std::string_view bytes) {
                             return file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                    static_cast<qint64>(bytes.size());
                         }) &&
                         file.flush();
    file.close();
    if (!written) MessageBox(GetSafeHwnd(), "导出聊天记录失败，请检查文件名和磁盘空间。", "提示", MB_OK | MB_ICONWARNING);
}
