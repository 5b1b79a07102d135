/*
 * Builds the dialog's six range boxes and two lists by hand and turns each user action into a call
 * on m_range or m_commands. A changed box goes through OnRangeChanged to a setter of the range,
 * after which ShowRange and FillLists show the result. Edits and deletions take the row's
 * displayed text, not an index into the tables: NotesCell and RemindersCell hand it to the
 * command, which reads the date back out of it. Lists are therefore refilled after each command
 * that answers TRUE, or their rows would name entries that have moved or gone.
 */
#include "calendar/schedule_list_dlg.h"

#include "calendar/lunar_calendar.h"
#include "calendar/schedule_panel_rules.h"
#include "controls/gradient_button.h"
#include "controls/multiline_list.h"
#include "platform/date_time.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The connection names no receiver, so it lasts until the button is destroyed. The callback is
// copied into it, and a temporary function may be passed.
CGradientButton* Button(const char* text, QWidget* parent, const std::function<void()>& onClick)
{
    auto* button = new CGradientButton(GbkToQString(text), parent);
    QObject::connect(button, &QPushButton::clicked, onClick);
    return button;
}

// Whole-row selection in the list colours of the planner, the columns with their widths (the date and
// time columns wide enough for their whole text in the program's font).
void SetUpList(CMultilineList* list, const std::vector<std::pair<const char*, int>>& columns)
{
    list->m_bRowSelect = TRUE;
    list->m_crSelection = RGB(216, 216, 0);
    list->m_nTextAlign = 0;
    list->SetSize(static_cast<int>(columns.size()), kScheduleListRows);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        list->SetColumnText(i, columns[i].first);
        list->SetColumnWidth(i, columns[i].second);
    }
}

// A group box with a list set up so and a row of buttons below it, added to the layout.
CMultilineList* AddListGroup(QWidget* dialog, QBoxLayout* layout, const char* title, int id,
                             const std::vector<std::pair<const char*, int>>& columns,
                             const std::vector<std::pair<const char*, std::function<void()>>>& buttons)
{
    auto* box = new QGroupBox(GbkToQString(title), dialog);
    auto* boxLayout = new QVBoxLayout(box);
    auto* list = new CMultilineList(box, id);
    SetUpList(list, columns);
    boxLayout->addWidget(list);
    auto* buttonRow = new QHBoxLayout;
    for (const auto& [text, onClick] : buttons)
        buttonRow->addWidget(Button(text, box, onClick));
    boxLayout->addLayout(buttonRow);
    layout->addWidget(box);
    return list;
}

// Pads the list to kScheduleListRows: 3 rows give 25 lines, 22 of them blank, while 40 rows give
// 40. Each row must hold at least as many cells as columns asks for, since cells is indexed
// without a check.
void FillList(CMultilineList* list, const std::vector<ScheduleListRow>& rows, int columns)
{
    const int count = std::max<int>(kScheduleListRows, static_cast<int>(rows.size()));
    list->SetSize(columns, count);
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (row < static_cast<int>(rows.size())) {
                const std::string& text = rows[row].cells[column];
                // An empty text becomes one space, the same content as a blank row's cells.
                list->SetCell(column, row, text.empty() ? " " : text, kWhite, rows[row].textColour);
            } else {
                list->SetCell(column, row, " ", kWhite, kBlue);
            }
        }
    }
}

}  // namespace

// The range and the host are kept as copies, but the book is a reference and must outlive the
// dialog. The boxes and both lists have to exist before ShowRange and FillLists run at the end, as
// those use them without a null check.
CScheduleListDlg::CScheduleListDlg(CScheduleBook& book, const ScheduleListRange& range, ScheduleEditHost host,
                                   QWidget* parent)
    : QDialog(parent),
      m_book(book),
      m_range(range),
      m_commands(book, std::move(host)),
      m_notes(nullptr),
      m_reminders(nullptr)
{
    setWindowTitle(GbkToQString("记事与提醒"));
    CreateWindowHandle();
    auto* layout = new QVBoxLayout(this);

    auto* rangeRow = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        m_rangeLists[i] = new QComboBox(this);
        m_rangeLists[i]->setObjectName(QString::number(IDC_LIST_FROM_YEAR + i));
        // The control ids run in the order of the array, so 1119 + i is both the box's id and its
        // place: 0 to 2 are the from side's year, month and day, 3 to 5 the to side's.
        const int id = IDC_LIST_FROM_YEAR + i;
        QObject::connect(m_rangeLists[i], &QComboBox::activated, this,
                         [this, id](int index) { OnRangeChanged(id, index); });
        if (i == 3) rangeRow->addWidget(new QLabel(GbkToQString("至"), this));
        rangeRow->addWidget(m_rangeLists[i]);
    }
    rangeRow->addStretch();
    layout->addLayout(rangeRow);

    m_notes = AddListGroup(this, layout, "安排与记事", IDC_LIST_NOTES, {{"日   期", 80}, {"记事内容", 205}},
                           {{"修改", [this] { EditNote(); }},
                            {"删除选择的记事", [this] { DeleteNote(); }},
                            {"删除列表中所有的记事", [this] { DeleteAllNotes(); }}});
    m_reminders =
        AddListGroup(this, layout, "日程提醒", IDC_LIST_REMINDERS,
                     {{"日   期", 80}, {"时 间", 62}, {"状态", 42}, {"提醒内容", 142}, {"运行程序", 142}},
                     {{"修改", [this] { EditReminder(); }},
                      {"删除选择的提醒", [this] { DeleteReminder(); }},
                      {"删除列表中所有的提醒", [this] { DeleteAllReminders(); }}});

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(Button("关闭", this, [this] { reject(); }));
    layout->addLayout(closeRow);
    resize(500, 560);

    ShowRange();
    FillLists();
}

CScheduleListDlg::~CScheduleListDlg()
{
    // Done here and not left to the base class, because virtual calls made during this destructor
    // still reach this class's members while they exist.
    DestroyWindow();
}

int CScheduleListDlg::DoModal()
{
    // The dialog's own close button rejects, so it gives IDCANCEL. The result tells how the dialog
    // was closed, not whether an entry was changed.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

LRESULT CScheduleListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The editors open once the list's mouse event is over, so that the list does not keep the mouse.
    if (message == WM_MULTILINE_LBUTTONDBLCLK && (wParam == IDC_LIST_NOTES || wParam == IDC_LIST_REMINDERS)) {
        // The timer has this dialog as its context, so the call is dropped if the dialog goes
        // first. The editor takes the row selected when the timer fires, not one from the message.
        QTimer::singleShot(0, this,
                           [this, wParam] { wParam == IDC_LIST_NOTES ? EditNote() : EditReminder(); });
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

QComboBox* CScheduleListDlg::RangeList(int id) const
{
    return id >= IDC_LIST_FROM_YEAR && id <= IDC_LIST_TO_DAY ? m_rangeLists[id - IDC_LIST_FROM_YEAR]
                                                             : nullptr;
}

// Brings all six boxes in line with m_range, since one setter can change several parts: from 31
// January, choosing month 2 in 2023 also makes the day 28.
void CScheduleListDlg::ShowRange()
{
    const DateTime ends[] = {m_range.From(), m_range.To()};
    for (int side = 0; side < 2; ++side) {
        QComboBox** lists = m_rangeLists + 3 * side;
        const DateTime& end = ends[side];
        // Refilling changes the current index several times; the blocked signals keep those steps
        // from being announced as changes.
        const QSignalBlocker yearQuiet(lists[0]), monthQuiet(lists[1]), dayQuiet(lists[2]);
        // Years and months are the same for every range, so they are added once; the day box is
        // rebuilt each time because its length follows the month.
        if (lists[0]->count() == 0) {
            for (int year = kScheduleFirstYear; year <= kScheduleLastYear; ++year)
                lists[0]->addItem(QString::number(year));
            for (int month = 1; month <= 12; ++month)
                lists[1]->addItem(QString::number(month));
        }
        lists[2]->clear();
        for (int day = 1; day <= GetMonthDays(end.year, end.month); ++day)
            lists[2]->addItem(QString::number(day));
        // Indexes count from 0: the first year, January and day 1 are all index 0. OnRangeChanged
        // does the reverse, so the two must change together.
        lists[0]->setCurrentIndex(end.year - kScheduleFirstYear);
        lists[1]->setCurrentIndex(end.month - 1);
        lists[2]->setCurrentIndex(end.day - 1);
    }
}

void CScheduleListDlg::OnRangeChanged(int id, int index)
{
    // A negative index means that no item is chosen, and would otherwise become a year, month or
    // day below the first.
    if (index < 0) return;
    switch (id) {
        case IDC_LIST_FROM_YEAR:
            m_range.SetFromYear(index + kScheduleFirstYear);
            break;
        case IDC_LIST_FROM_MONTH:
            m_range.SetFromMonth(index + 1);
            break;
        case IDC_LIST_FROM_DAY:
            m_range.SetFromDay(index + 1);
            break;
        case IDC_LIST_TO_YEAR:
            m_range.SetToYear(index + kScheduleFirstYear);
            break;
        case IDC_LIST_TO_MONTH:
            m_range.SetToMonth(index + 1);
            break;
        default:
            m_range.SetToDay(index + 1);
            break;
    }
    ShowRange();
    FillLists();
}

// Now is read at each fill, so the notes' past and coming colours follow the clock while the
// dialog stays open. The column counts must match those given to AddListGroup and the cells that
// the rules put in a row.
void CScheduleListDlg::FillLists()
{
    FillList(m_notes, ListedNotes(m_book, m_range, DateTime::Now()), 2);
    FillList(m_reminders, ListedReminders(m_book, m_range), 5);
}

// With no row selected the text is empty; it names no date, so the commands answer FALSE without
// opening an editor or asking.
std::string CScheduleListDlg::NotesCell(int column, int row) const
{
    return row < 0 ? std::string() : m_notes->GetCell(column, row);
}

std::string CScheduleListDlg::RemindersCell(int column, int row) const
{
    return row < 0 ? std::string() : m_reminders->GetCell(column, row);
}

void CScheduleListDlg::EditNote()
{
    if (m_commands.EditNote(NotesCell(0, m_notes->GetSelectedRow()))) FillLists();
}

void CScheduleListDlg::DeleteNote()
{
    if (m_commands.DeleteNote(NotesCell(0, m_notes->GetSelectedRow()))) FillLists();
}

// Collects the date column of all rows, the blank filling included; the command stops at the first
// row that names no date.
void CScheduleListDlg::DeleteAllNotes()
{
    int columns = 0, rows = 0;
    m_notes->GetSize(columns, rows);
    std::vector<std::string> dates;
    for (int row = 0; row < rows; ++row)
        dates.push_back(NotesCell(0, row));
    if (m_commands.DeleteAllNotes(dates)) FillLists();
}

void CScheduleListDlg::EditReminder()
{
    // The row is read once, so that the date and the time surely come from the same reminder.
    const int row = m_reminders->GetSelectedRow();
    if (m_commands.EditReminder(RemindersCell(0, row), RemindersCell(1, row))) FillLists();
}

void CScheduleListDlg::DeleteReminder()
{
    const int row = m_reminders->GetSelectedRow();
    if (m_commands.DeleteReminder(RemindersCell(0, row), RemindersCell(1, row))) FillLists();
}

void CScheduleListDlg::DeleteAllReminders()
{
    int columns = 0, rows = 0;
    m_reminders->GetSize(columns, rows);
    std::vector<std::pair<std::string, std::string>> times;
    for (int row = 0; row < rows; ++row)
        times.emplace_back(RemindersCell(0, row), RemindersCell(1, row));
    if (m_commands.DeleteAllReminders(times)) FillLists();
}
