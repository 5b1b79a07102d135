/*
 * Shows one month of the schedule as a grid, together with the notes and reminders of one day, and
 * keeps both in step with the selectors, the clock and the schedule book. The displayed month and
 * selected day live in m_month; moves to another month change it first and then go through
 * ShowDisplayedMonth, which refills the grid, shows the day and lays out again. The lists report
 * mouse events as window messages, which WindowProc passes on to the day handlers, while buttons
 * and selectors use Qt signals. OnInitDialog has to run once after construction: it creates the
 * window handle, fills the controls and hooks the panel into the book.
 */
#include "calendar/schedule_panel_dlg.h"

#include "calendar/lunar_calendar.h"
#include "calendar/schedule_book.h"
#include "calendar/schedule_texts.h"
#include "controls/gradient_button.h"
#include "controls/main_window_widening.h"
#include "controls/multiline_list.h"
#include "platform/date_time.h"
#include "platform/text_encoding.h"

#include <QComboBox>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

// The controls above the grid end by pixel 79: the all-notes button covers 62 to 78 and the note
// box 23 to 77.
constexpr int kGridTop = 80;
constexpr int kGridHeightLimit = 242;
// The selectors and the two buttons on the left take 3 + 68 = 71 pixels, so the day view starts
// just right of them.
constexpr int kDayViewLeft = 72;
constexpr int kButtonWidth = 52;
constexpr int kButtonHeight = 16;
constexpr int kReminderRows = 10;
// While the panel runs, a new day is noticed at most about a minute after midnight.
constexpr int kClockCheckMs = 60 * 1000;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kDateLineColour = RGB(233, 233, 233);
constexpr COLORREF kGridSelection = RGB(216, 216, 0);

std::string DayHeader(int year, int month, int day)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

CGradientButton* MakeButton(const char* text, QWidget* parent)
{
    return new CGradientButton(GbkToQString(text), parent);
}

CMultilineList* MakeList(int id, QWidget* parent)
{
    return new CMultilineList(parent, id);
}

// Gives 0 while the bar is hidden, so callers can subtract the result from a width without
// checking first.
int ShownScrollBarWidth(const CMultilineList* list)
{
    return list->IsScrollBarShown() ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
}

}  // namespace

// Members are built in the order the class declares them, so m_month exists before m_edit receives
// it. EditHost() runs at that moment too, while the widget pointers declared after m_edit are
// still unset: it may capture the panel for later use but must not read those pointers during the
// call.
CSchedulePanelDlg::CSchedulePanelDlg(CScheduleBook& book, SchedulePanelLinks links, QWidget* parent)
    : QWidget(parent),
      m_book(book),
      m_links(std::move(links)),
      m_month(DateTime::Now()),
      m_edit(book, m_month, EditHost()),
      m_yearCombo(new QComboBox(this)),
      m_monthCombo(new QComboBox(this)),
      m_spinUp(new QToolButton(this)),
      m_spinDown(new QToolButton(this)),
      m_todayButton(MakeButton("今日", this)),
      m_allNotesButton(MakeButton("全部记事", this)),
      m_dateLine(MakeList(IDC_SCHEDULE_DATE_LINE, this)),
      m_noteBox(MakeList(IDC_SCHEDULE_NOTE_BOX, this)),
      m_grid(MakeList(IDC_SCHEDULE_GRID, this)),
      m_allRemindersButton(MakeButton("全部提醒", this)),
      m_batchAddButton(MakeButton("批量增加", this)),
      m_monthRemindersButton(MakeButton("本月提醒", this)),
      m_addReminderButton(MakeButton("新增提醒", this)),
      m_modifyReminderButton(MakeButton("修改提醒", this)),
      m_deleteReminderButton(MakeButton("删除提醒", this)),
      m_reminderList(MakeList(IDC_SCHEDULE_REMINDERS, this))
{
    setAutoFillBackground(true);  // the folder bar paints only the captions around it
    // These positions do not depend on the panel's size, so they are set once here; resizeEvent
    // and LayoutControls place the rest. The arrows sit right of the month selector, which ends at
    // 3 + 50 = 53.
    m_yearCombo->setGeometry(3, 0, 68, 20);
    m_monthCombo->setGeometry(3, 22, 50, 20);
    // The up-down control: its up arrow steps back a month, its down arrow forward.
    m_spinUp->setArrowType(Qt::UpArrow);
    m_spinDown->setArrowType(Qt::DownArrow);
    m_spinUp->setGeometry(54, 21, 16, 11);
    m_spinDown->setGeometry(54, 32, 16, 11);
    for (QToolButton* arrow : {m_spinUp, m_spinDown})
        arrow->setAutoRepeat(true);
    m_todayButton->setGeometry(3, 44, 68, 17);
    m_allNotesButton->setGeometry(3, 62, 68, 17);
    // Stays hidden and has no click handler, though LayoutControls still gives it a place.
    m_monthRemindersButton->hide();

    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so
    // FillMonthGrid can move the selectors without coming back into these handlers.
    QObject::connect(m_yearCombo, &QComboBox::activated, [this](int index) { OnYearChanged(index); });
    QObject::connect(m_monthCombo, &QComboBox::activated, [this](int index) { OnMonthChanged(index); });
    // StepMonth subtracts the delta, so 1 goes to the month before and -1 to the month after.
    QObject::connect(m_spinUp, &QToolButton::clicked, [this] { OnMonthSpin(1); });
    QObject::connect(m_spinDown, &QToolButton::clicked, [this] { OnMonthSpin(-1); });
    QObject::connect(m_todayButton, &QPushButton::clicked, [this] { OnToday(); });
    QObject::connect(m_allNotesButton, &QPushButton::clicked, [this] { OnAllNotes(); });
    // Notes and reminders share one list, so both buttons lead to the same handler.
    QObject::connect(m_allRemindersButton, &QPushButton::clicked, [this] { OnAllNotes(); });
    QObject::connect(m_batchAddButton, &QPushButton::clicked, [this] { OnBatchAdd(); });
    QObject::connect(m_addReminderButton, &QPushButton::clicked, [this] { OnAddReminder(); });
    QObject::connect(m_modifyReminderButton, &QPushButton::clicked, [this] { OnModifyReminder(); });
    QObject::connect(m_deleteReminderButton, &QPushButton::clicked, [this] { OnDeleteReminder(); });
}

CSchedulePanelDlg::~CSchedulePanelDlg()
{
    // The book may be gone already: the main window ends its keeper before the folder bar's children.
    DestroyWindow();
}

// The handle comes first because GoToDate and FollowTheClock do nothing without it. A second call
// would append the years and months to the selectors again and break the match between index and
// date.
BOOL CSchedulePanelDlg::OnInitDialog()
{
    CreateWindowHandle();
    for (int year = kScheduleFirstYear; year <= kScheduleLastYear; ++year)
        m_yearCombo->addItem(QString::number(year) + GbkToQString("年"));
    for (int month = 1; month <= 12; ++month)
        m_monthCombo->addItem(QString::number(month) + GbkToQString("月"));
    // Index 0 stands for the first year, 1901, so 2008 is index 2008 - 1901 = 107. OnYearChanged
    // and OnMonthChanged undo the same offsets.
    m_yearCombo->setCurrentIndex(m_month.Year() - kScheduleFirstYear);
    m_monthCombo->setCurrentIndex(m_month.Month() - 1);

    m_dateLine->m_bFirstRowTopLine = FALSE;
    m_dateLine->m_bRowBottomLines = FALSE;
    m_dateLine->m_bShowHScroll = FALSE;
    m_dateLine->m_bShowVScroll = FALSE;
    m_dateLine->m_bHideHeader = TRUE;
    m_dateLine->m_crSelection = kDateLineColour;
    m_dateLine->SetFont(16, TRUE);
    m_dateLine->SetSize(1, 1);

    m_noteBox->m_bFirstRowTopLine = FALSE;
    m_noteBox->m_bRowBottomLines = FALSE;
    m_noteBox->m_bShowHScroll = FALSE;
    m_noteBox->m_bHideHeader = TRUE;
    m_noteBox->m_crSelection = kWhite;
    m_noteBox->m_nTextAlign = 0;
    // Column 0 holds the fixed caption set below; ShowDay writes the note or the day's text into
    // column 1.
    m_noteBox->SetSize(2, 1);
    m_noteBox->SetCell(0, 0, "今日安排记事\n", RGB(245, 226, 187), kBlue);

    m_grid->m_crSelection = kGridSelection;
    m_grid->SetSize(kScheduleGridColumns, kScheduleGridRows);
    static constexpr const char* kWeekdays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    for (int column = 0; column < kScheduleGridColumns; ++column) {
        m_grid->SetColumnWidth(column, 42);
        m_grid->SetColumnText(column, kWeekdays[column]);
    }
    FillMonthGrid(m_month.Year(), m_month.Month());

    // The four columns are time, state, prompt and program. ShowDay puts the shown day's date into
    // the first header and resizes the list when a day has more reminders than this.
    m_reminderList->SetSize(4, kReminderRows);
    m_reminderList->m_bRowSelect = TRUE;
    m_reminderList->m_crSelection = kGridSelection;
    m_reminderList->m_nTextAlign = 0;
    const DateTime today = DateTime::Now();
    m_reminderList->SetColumnText(0, DayHeader(today.year, today.month, today.day));
    m_reminderList->SetColumnText(1, "状态");
    m_reminderList->SetColumnText(2, "提醒内容");
    m_reminderList->SetColumnText(3, "运行程序");
    ShowDay(m_month.Year(), m_month.Month(), m_month.SelectedDay());

    // Reminders moved or deleted from their notices show their day and month here.
    // A panel ended before the book leaves the views quiet.
    const QPointer<CSchedulePanelDlg> panel(this);
    // The two callbacks differ: showDay fills the day view and leaves the selected day alone,
    // while fillMonthGrid also makes its month the displayed one in m_month.
    m_book.m_view.showDay = [panel](int year, int month, int day) {
        if (panel) panel->ShowDay(year, month, day);
    };
    m_book.m_view.fillMonthGrid = [panel](int year, int month) {
        if (panel) panel->FillMonthGrid(year, month);
    };
    LayoutControls();
    // The timer is a child of the panel and the panel is also the connection's context, so neither
    // outlives it.
    auto* clock = new QTimer(this);
    QObject::connect(clock, &QTimer::timeout, this, [this] { FollowTheClock(); });
    clock->start(kClockCheckMs);
    return TRUE;
}

// Turns list notices and commands into handler calls. For the mouse notices wParam is the control
// id and lParam the packed cell, as OnDayCellClick unpacks them.
LRESULT CSchedulePanelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_MULTILINE_LBUTTONDOWN:
            OnDayCellClick(wParam, lParam);
            return 0;
        // The editors and the menu run their own loops: they open once the list's mouse event is over,
        // so that the list does not keep the mouse while they show.
        case WM_MULTILINE_LBUTTONDBLCLK:
            // wParam and lParam are captured by value because the call happens after this message
            // has returned. With the panel as context, the pending call is dropped if the panel is
            // destroyed first.
            QTimer::singleShot(0, this, [this, wParam, lParam] { OnDayCellDblClick(wParam, lParam); });
            return 0;
        case WM_MULTILINE_RBUTTONDOWN:
            QTimer::singleShot(0, this, [this, wParam, lParam] { OnDayCellRightClick(wParam, lParam); });
            return 0;
        case WM_COMMAND:
            // The command id is in the low 16 bits, so the high word is masked off.
            OnCommand(static_cast<UINT>(wParam & 0xFFFF));
            return 0;
        case WM_USER + 195:
            OnFolderActivate(wParam);
            return 0;
        default:
            return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

// Handles the width of the day view at the top; LayoutControls does everything below it. At a
// width of 400 the date line gets 400 - 72 = 328 pixels and the note column 328 - 30 = 298, less
// the scroll bar if it shows.
void CSchedulePanelDlg::resizeEvent(QResizeEvent* event)
{
    const int width = event->size().width();
    m_dateLine->setGeometry(kDayViewLeft, 1, width - kDayViewLeft, 23);
    m_dateLine->SetColumnWidth(0, width - kDayViewLeft);
    m_noteBox->setGeometry(kDayViewLeft, 23, width - kDayViewLeft, 55);
    m_noteBox->SetColumnWidth(0, 30);
    m_noteBox->SetColumnWidth(1, width - kDayViewLeft - 30 - ShownScrollBarWidth(m_noteBox));
    m_dateLine->update();
    m_noteBox->update();
    LayoutControls();
}

// The timer may not have fired since the date changed, so the date is checked again whenever the
// panel appears.
void CSchedulePanelDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FollowTheClock();
}

void CSchedulePanelDlg::FollowTheClock()
{
    // The handle test must stay on the left: FollowToday records the new date even when the view
    // does not move, so calling it before the window exists would use up the change without
    // showing it.
    if (GetSafeHwnd() != nullptr && m_month.FollowToday(DateTime::Now())) ShowDisplayedMonth();
}

void CSchedulePanelDlg::SetGridColumnWidths()
{
    const int columnWidth = GridColumnWidth(width(), ShownScrollBarWidth(m_grid));
    for (int column = 0; column < kScheduleGridColumns; ++column)
        m_grid->SetColumnWidth(column, columnWidth);
    m_grid->RecalcLayout();
}

// Places the controls from the grid downwards, since the grid's height depends on its contents.
// The grid is measured first and the button row and reminder list then take what is left. Column
// widths are set again after the final height, because the scroll bar may have appeared or gone
// with it.
void CSchedulePanelDlg::LayoutControls()
{
    const int w = width();
    const int h = height();
    m_grid->setGeometry(0, kGridTop, w, 315);
    SetGridColumnWidths();
    const int gridHeight = m_grid->GetIdealHeight(kGridHeightLimit);
    m_grid->setGeometry(0, kGridTop, w, gridHeight);
    SetGridColumnWidths();
    // With a grid 242 high the buttons start at 242 + 80 + 1 = 323 and the reminder list at 341,
    // so a panel 500 high leaves the list 159 pixels.
    const int y = gridHeight + kGridTop + 1;

    m_allRemindersButton->setGeometry(1, y, kButtonWidth, kButtonHeight);
    m_batchAddButton->setGeometry(54, y, kButtonWidth, kButtonHeight);
    m_monthRemindersButton->setGeometry(108, y, kButtonWidth, kButtonHeight);
    // The right-hand buttons are counted back from the edge in steps of 53, the button width plus
    // a gap of one pixel.
    m_deleteReminderButton->setGeometry(w - 53, y, kButtonWidth, kButtonHeight);
    m_modifyReminderButton->setGeometry(w - 106, y, kButtonWidth, kButtonHeight);
    m_addReminderButton->setGeometry(w - 159, y, kButtonWidth, kButtonHeight);

    // A panel too short for the list gives it height 0 instead of a negative one.
    m_reminderList->setGeometry(0, y + 18, w, std::max(0, h - y - 18));
    static constexpr int kFixedColumns[] = {85, 42};
    m_reminderList->SetColumnWidth(0, kFixedColumns[0]);
    m_reminderList->SetColumnWidth(1, kFixedColumns[1]);
    // The first two columns take 127 of the 172 pixels, so 45 remain for the start of the wide
    // program column: at 400 this column is 228 wide and the next starts at 355.
    m_reminderList->SetColumnWidth(2, std::max(0, w - 172));
    m_reminderList->SetColumnWidth(3, 600);
}

// Makes the month the displayed one as well as painting it, and this may pull the selected day
// back to the month's last day. The day view is not refreshed here; callers that need it call
// ShowDay afterwards.
void CSchedulePanelDlg::FillMonthGrid(int year, int month)
{
    // Only the calendar's years have lunar labels and places in the year list.
    if (year < kScheduleFirstYear || year > kScheduleLastYear || month < 1 || month > 12) return;
    m_month.ShowMonth(year, month);
    // The selectors follow a month shown from elsewhere (a reminder moved from its notice).
    {
        const QSignalBlocker yearBlocker(m_yearCombo), monthBlocker(m_monthCombo);
        m_yearCombo->setCurrentIndex(year - kScheduleFirstYear);
        m_monthCombo->setCurrentIndex(month - 1);
    }
    for (int row = 0; row < kScheduleGridRows; ++row) {
        for (int column = 0; column < kScheduleGridColumns; ++column) {
            // Blanking comes first so that cells before the 1st and after the last day do not keep
            // text, colours or icons from the month shown before.
            m_grid->SetCell(column, row, " ", kWhite, RGB(0, 0, 0));
            if (const int day = m_month.DayOfCell(row, column)) PaintDayCell(row, column, day);
        }
    }
}

// Reads the month from m_month, so it must already be the displayed one. Note the argument order:
// SetSelection takes row then column, SetCell column then row.
void CSchedulePanelDlg::PaintDayCell(int row, int column, int day)
{
    const ScheduleDayCell cell = MakeDayCell(m_book, m_month.Year(), m_month.Month(), day, column);
    if (day == m_month.SelectedDay()) m_grid->SetSelection(row, column);
    m_grid->SetCell(column, row, cell.text, cell.background, cell.textColour, cell.leftIcon, 0);
}

// The checks run from left to right, so GetMonthDays is asked about a valid year and month. The
// month is shown before the day is selected because SelectDay measures the day against the
// displayed month.
void CSchedulePanelDlg::GoToDate(int year, int month, int day)
{
    if (GetSafeHwnd() == nullptr || year < kScheduleFirstYear || year > kScheduleLastYear || month < 1 ||
        month > 12 || day < 1 || day > GetMonthDays(year, month))
        return;
    m_month.ShowMonth(year, month);
    m_month.SelectDay(day);
    ShowDisplayedMonth();
}

// Expects m_month to hold the new month and day already. Layout comes last, so that the grid's
// ideal height is taken from the new cells.
void CSchedulePanelDlg::ShowDisplayedMonth()
{
    m_grid->ResetScroll();
    FillMonthGrid(m_month.Year(), m_month.Month());
    ShowDay(m_month.Year(), m_month.Month(), m_month.SelectedDay());
    LayoutControls();
}

void CSchedulePanelDlg::ShowDay(int year, int month, int day)
{
    m_dateLine->SetCell(0, 0, FormatDayText(year, month, day, FALSE), kDateLineColour, kBlue);

    const std::string note = m_book.GetDayNote(year, month, day);
    // Scrolls back to the top, or a new note would open at the position the last one was left at.
    m_noteBox->OnVScroll(SB_THUMBPOSITION, 0);
    m_noteBox->SetCell(1, 0, note.empty() ? FormatDayText(year, month, day, TRUE) : note, kWhite, kBlue);

    const std::vector<ScheduleReminderRow> rows = DayReminderRows(m_book, year, month, day);
    m_reminderList->SetColumnText(0, DayHeader(year, month, day));
    // The list keeps at least 10 rows and grows beyond that: 3 reminders give 10 rows with 7
    // blank, 14 give 14. The blank rows are written too, which clears the texts of the day shown
    // before.
    const int rowCount = std::max<int>(kReminderRows, static_cast<int>(rows.size()));
    m_reminderList->SetSize(4, rowCount);
    for (int row = 0; row < rowCount; ++row) {
        const ScheduleReminderRow blank;
        const ScheduleReminderRow& shown = row < static_cast<int>(rows.size()) ? rows[row] : blank;
        const COLORREF colour = shown.time.empty() ? kBlue : shown.textColour;
        const std::string texts[] = {shown.time, shown.state, shown.prompt, shown.program};
        for (int column = 0; column < 4; ++column)
            m_reminderList->SetCell(column, row, texts[column].empty() ? " " : texts[column], kWhite, colour);
    }

    // The caption describes today, so showing another day leaves it as it is. The count includes
    // reminders whose rows are blank, because DayReminderRows keeps a row for those.
    const DateTime today = DateTime::Now();
    if (m_links.setFolderCaption && year == today.year && month == today.month && day == today.day)
        m_links.setFolderCaption(TodayFolderCaption(note, static_cast<int>(rows.size())));
}

// Keeps the month and, where it exists, the day: from 29 February 2008, choosing 2009 selects 28
// February.
void CSchedulePanelDlg::OnYearChanged(int index)
{
    if (index < 0) return;
    m_month.ShowMonth(index + kScheduleFirstYear, m_month.Month());
    ShowDisplayedMonth();
}

void CSchedulePanelDlg::OnMonthChanged(int index)
{
    if (index < 0) return;
    m_month.ShowMonth(m_month.Year(), index + 1);
    ShowDisplayedMonth();
}

void CSchedulePanelDlg::OnMonthSpin(int delta)
{
    // At either end of the calendar StepMonth refuses and nothing is redrawn.
    if (m_month.StepMonth(delta)) ShowDisplayedMonth();
}

// Goes to the clock's date rather than the day the panel last took as today, so it is right even
// before the next timer tick. A clock outside 1901 to 2050 leaves the view alone.
void CSchedulePanelDlg::OnToday()
{
    const DateTime today = DateTime::Now();
    if (today.year < kScheduleFirstYear || today.year > kScheduleLastYear) return;
    m_month.ShowMonth(today.year, today.month);
    m_month.SelectDay(today.day);
    ShowDisplayedMonth();
}

void CSchedulePanelDlg::OnDayCellClick(WPARAM control, LPARAM cell)
{
    if (control != IDC_SCHEDULE_GRID) return;
    // The row is in the low word and the column in the high word: 0x00030002 is row 2, column 3.
    // The casts to short keep negative values negative, so DayOfCell turns them down instead of
    // seeing 65535.
    const int row = static_cast<short>(cell & 0xFFFF);
    const int column = static_cast<short>((cell >> 16) & 0xFFFF);
    const int day = m_month.DayOfCell(row, column);
    if (day == 0) return;
    // Clicking a cell without a day has already returned, so the day view and the selection keep
    // their last day. The month does not change, so the grid is not refilled.
    ShowDay(m_month.Year(), m_month.Month(), day);
    m_month.SelectDay(day);
}

void CSchedulePanelDlg::OnFolderActivate(WPARAM wParam)
{
    if (wParam != 0) return;
    FollowTheClock();
    // The link is tested before the call because calling an empty std::function throws; without it
    // the window counts as not topmost.
    WidenMainWindowForFolder(m_links.mainWindow, m_links.rememberWidth, m_links.mainTopMost && m_links.mainTopMost());
}
