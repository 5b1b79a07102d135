/*
 * Keeps one day's note open in a modeless window and writes it to the schedule book on OK. ShowDay
 * loads a day and clears the edit's modified flag, which FollowTheClock reads on a timer to decide
 * whether the window may change days. m_day is both the day loaded and the day stored to.
 */
#include "calendar/day_plan_dlg.h"

#include "calendar/day_note_dlg.h"
#include "calendar/schedule_panel_dlg.h"
#include "calendar/schedule_texts.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "platform/date_time.h"
#include "platform/text_encoding.h"

#include <QPlainTextEdit>
#include <QTimer>

CDayPlanDlg::CDayPlanDlg(QWidget* parent)
    : QDialog(parent), m_noteEdit(BuildNoteEditor(this, [this] { OnOK(); }))
{
    constexpr int kClockCheckMs = 60 * 1000;
    auto* clock = new QTimer(this);
    QObject::connect(clock, &QTimer::timeout, this, [this] { FollowTheClock(); });
    clock->start(kClockCheckMs);
}

void CDayPlanDlg::Open(CSchedulePanelDlg* panel)
{
    m_pPanel = panel;
    // A visible window keeps its day and text, so opening it again does not overwrite unsaved
    // typing.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    ShowDay(DateTime::Now());
    show();
    raise();
    activateWindow();
}

void CDayPlanDlg::ShowDay(const DateTime& day)
{
    m_day = day;
    if (m_pPanel != nullptr) SetTextBoxText(m_noteEdit, m_pPanel->Book().GetDayNote(day.year, day.month, day.day));
    // The loaded text is the baseline: from here on, a modified document means the user has typed.
    m_noteEdit->document()->setModified(false);
    setWindowTitle(
        GbkToQString(FormatScheduleText("日程安排与记事(%04d年%02d月%02d日)", day.year, day.month, day.day)));
    // The caret goes to the end, nothing selected, so typing adds to the note.
    m_noteEdit->moveCursor(QTextCursor::End);
}

void CDayPlanDlg::FollowTheClock()
{
    const DateTime now = DateTime::Now();
    // A hidden window can wait, because Open loads the current day when it shows it.
    if (!isVisible() || (now.year == m_day.year && now.month == m_day.month && now.day == m_day.day)) return;
    if (!m_noteEdit->document()->isModified()) ShowDay(now);
}

void CDayPlanDlg::OnOK()
{
    if (m_pPanel != nullptr) {
        const std::string note = TextBoxText(m_noteEdit);
        CScheduleBook& book = m_pPanel->Book();
        // Trimming serves the blank test alone; a note with text is passed on with its trailing
        // blanks.
        if (TrimRightWhiteSpace(note).empty())
            book.DeleteDayNote(m_day.year, m_day.month, m_day.day, TRUE);
        else
            book.SetDayNote(m_day.year, m_day.month, m_day.day, note, TRUE);
        m_pPanel->GoToDate(m_day.year, m_day.month, m_day.day);
    }
    hide();
}

void CDayPlanDlg::reject()
{
    hide();
}
