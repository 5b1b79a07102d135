// The schedule panel's window: the selectors, the up-down arrows and "今日" move the grid; a click on a
// day shows it; the day view and the folder caption follow the book, also when a reminder's notice
// moves it.
#include "calendar/schedule_panel_dlg.h"

#include "calendar/reminder_edit_dlg.h"
#include "calendar/schedule_texts.h"
#include "controls/gradient_button.h"
#include "controls/multiline_list.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

struct Panel {
    Panel() : clock(0, LocalSecondsOf(2026, 1, 31, 9, 0))
    {
        book.m_notes[MakeDayKey(2026, 1, 31)] = "交周报";
        ReminderRecord record;
        record.text = "下班";
        book.m_reminders["20260131##18:00:00"] = FormatReminderRecord(record);
        book.m_dayIndex["20260131"] = book.m_reminders["20260131##18:00:00"];
        links.setFolderCaption = [this](const std::string& caption) { captions.push_back(caption); };
        panel = std::make_unique<CSchedulePanelDlg>(book, links);
        panel->resize(316, 500);
        panel->OnInitDialog();
    }
    std::pair<int, int> Shown() const { return {panel->Month().Year(), panel->Month().Month()}; }
    std::string DateLine() const { return panel->DateLine()->GetCell(0, 0); }

    ClockOverride clock;
    CScheduleBook book;
    SchedulePanelLinks links;
    std::vector<std::string> captions;
    std::unique_ptr<CSchedulePanelDlg> panel;
};

}  // namespace

TEST(SchedulePanelDlg, OpensOnTodayWithItsNoteAndReminder)
{
    Panel p;
    EXPECT_EQ(p.Shown(), std::make_pair(2026, 1));
    EXPECT_EQ(p.panel->YearCombo()->currentText(), GbkToQString("2026年"));
    EXPECT_EQ(p.panel->YearCombo()->count(), 150);
    EXPECT_EQ(p.DateLine(), "公元2026年1月31日");
    EXPECT_EQ(p.panel->NoteBox()->GetCell(1, 0), "交周报");
    EXPECT_EQ(p.panel->ReminderList()->GetCell(0, 0), "18:00:00");
    EXPECT_EQ(p.panel->ReminderList()->GetCell(1, 0), "待提醒");
    EXPECT_EQ(p.captions, std::vector<std::string>{"日程安排提醒-[记事]交周报 [1提醒]"});
    // 2026-01-01 is a Thursday: the 31st is row 4, column 6, the selected cell.
    EXPECT_EQ(p.panel->Grid()->GetSelectedRow(), 4);
    EXPECT_EQ(p.panel->Grid()->GetSelectedColumn(), 6);
    EXPECT_EQ(p.panel->Grid()->GetCell(6, 4).substr(0, 3), "31\n");
}

TEST(SchedulePanelDlg, ArrowsSelectorsAndTodayMoveTheMonth)
{
    Panel p;
    QTest::mouseClick(p.panel->NextMonthButton(), Qt::LeftButton);
    EXPECT_EQ(p.Shown(), std::make_pair(2026, 2));
    EXPECT_EQ(p.panel->Month().SelectedDay(), 28);
    EXPECT_EQ(p.panel->MonthCombo()->currentIndex(), 1);
    EXPECT_EQ(p.DateLine(), "公元2026年2月28日");
    EXPECT_EQ(p.captions.size(), 1u);  // another day than today leaves the caption

    QTest::mouseClick(p.panel->PreviousMonthButton(), Qt::LeftButton);
    QTest::mouseClick(p.panel->PreviousMonthButton(), Qt::LeftButton);
    EXPECT_EQ(p.Shown(), std::make_pair(2025, 12));
    EXPECT_EQ(p.panel->YearCombo()->currentIndex(), 2025 - 1901);

    emit p.panel->YearCombo()->activated(2050 - 1901);
    EXPECT_EQ(p.Shown(), std::make_pair(2050, 12));
    QTest::mouseClick(p.panel->NextMonthButton(), Qt::LeftButton);  // past 2050: nothing
    EXPECT_EQ(p.Shown(), std::make_pair(2050, 12));
    emit p.panel->MonthCombo()->activated(5);
    EXPECT_EQ(p.Shown(), std::make_pair(2050, 6));

    QTest::mouseClick(p.panel->TodayButton(), Qt::LeftButton);
    EXPECT_EQ(p.Shown(), std::make_pair(2026, 1));
    EXPECT_EQ(p.panel->Month().SelectedDay(), 31);
    EXPECT_EQ(p.captions.size(), 2u);
}

TEST(SchedulePanelDlg, AClickOnADayShowsIt)
{
    Panel p;
    const auto cell = [](int row, int column) { return static_cast<LPARAM>(row | (column << 16)); };
    p.panel->SendMessage(WM_MULTILINE_LBUTTONDOWN, IDC_SCHEDULE_GRID, cell(2, 2));  // the 13th
    EXPECT_EQ(p.panel->Month().SelectedDay(), 13);
    EXPECT_EQ(p.DateLine(), "公元2026年1月13日");
    const std::string dayText = p.panel->NoteBox()->GetCell(1, 0);
    EXPECT_EQ(dayText.substr(0, dayText.find('\n')), "公元2026年1月13日 星期二");
    EXPECT_EQ(p.panel->ReminderList()->GetCell(0, 0), " ");

    p.panel->SendMessage(WM_MULTILINE_LBUTTONDOWN, IDC_SCHEDULE_GRID, cell(0, 0));       // no day
    p.panel->SendMessage(WM_MULTILINE_LBUTTONDOWN, IDC_SCHEDULE_REMINDERS, cell(0, 0));  // another list
    EXPECT_EQ(p.panel->Month().SelectedDay(), 13);
}

TEST(SchedulePanelDlg, GoesToADateAndFollowsTheBook)
{
    Panel p;
    p.panel->GoToDate(2008, 12, 21);
    EXPECT_EQ(p.Shown(), std::make_pair(2008, 12));
    EXPECT_EQ(p.DateLine(), "公元2008年12月21日");
    p.panel->GoToDate(2051, 1, 1);  // past the calendar: ignored
    EXPECT_EQ(p.Shown(), std::make_pair(2008, 12));

    // Days of a stored reminder past the calendar show without a lunar date; their month is not shown.
    p.book.ShowDay(DateTime{1899, 12, 31, 8, 0, 0});
    EXPECT_EQ(p.DateLine(), "公元1899年12月31日");
    p.book.FillMonthGrid(DateTime{2099, 1, 1, 8, 0, 0});
    EXPECT_EQ(p.Shown(), std::make_pair(2008, 12));

    // A reminder moved from its notice shows its day and month.
    p.book.MoveReminder("20260131##18:00:00", "20260305##08:00:00", ReminderRecord{});
    p.book.ShowDay(DateTime{2026, 3, 5, 8, 0, 0});
    p.book.FillMonthGrid(DateTime{2026, 3, 5, 8, 0, 0});
    EXPECT_EQ(p.Shown(), std::make_pair(2026, 3));
    EXPECT_EQ(p.panel->MonthCombo()->currentIndex(), 2);
    EXPECT_EQ(p.panel->ReminderList()->GetCell(0, 0), "08:00:00");

    p.panel.reset();
    p.book.ShowDay(DateTime{2026, 3, 5, 8, 0, 0});  // a panel gone leaves the book's views quiet
}

TEST(SchedulePanelDlg, PastMidnightTheDayLeftOnTodayMovesOnAndANewReminderIsFiledUnderIt)
{
    Panel p;  // opened on 2026-01-31
    p.clock.SetLocalUnixSeconds(LocalSecondsOf(2026, 2, 1, 0, 5));
    p.panel->show();  // the planner opened after midnight
    EXPECT_EQ(p.Shown(), std::make_pair(2026, 2));
    EXPECT_EQ(p.panel->Month().SelectedDay(), 1);
    EXPECT_EQ(p.DateLine(), "公元2026年2月1日");
    // 2026-02-01 is a Sunday: the first cell of the grid is the marked one.
    EXPECT_EQ(p.panel->Grid()->GetSelectedRow(), 0);
    EXPECT_EQ(p.panel->Grid()->GetSelectedColumn(), 0);

    // "新增提醒" by mouse: the editor names today, and a reminder a minute ahead is filed under today.
    std::string caption;
    QTimer::singleShot(0, [&] {
        auto* editor = dynamic_cast<CReminderEditDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        caption = QStringToGbk(editor->windowTitle());
        editor->m_minuteList->setCurrentIndex(6);
        editor->m_textEdit->setText(GbkToQString("开会"));
        QTest::mouseClick(editor->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
    });
    QTest::mouseClick(p.panel->AddReminderButton(), Qt::LeftButton);
    EXPECT_EQ(caption, "日程提醒(2026年02月01日)");
    EXPECT_EQ(p.book.m_reminders.count("20260201##00:06:00"), 1u);
    EXPECT_EQ(p.panel->ReminderList()->GetCell(0, 0), "00:06:00");

    // A day the user chose stays chosen when the clock moves on again.
    p.panel->SendMessage(WM_MULTILINE_LBUTTONDOWN, IDC_SCHEDULE_GRID, static_cast<LPARAM>(1 | (2 << 16)));
    p.panel->hide();
    p.clock.SetLocalUnixSeconds(LocalSecondsOf(2026, 2, 2, 0, 1));
    p.panel->show();
    EXPECT_EQ(p.panel->Month().SelectedDay(), 10);
}
