#include "calendar/schedule_keeper.h"

#include "common/program_launch.h"
#include "common/settings.h"
#include "controls/notice_popup_dlg.h"

#include <QApplication>

CScheduleKeeper::CScheduleKeeper(CSettings* settings, ScheduleBookLinks links)
    : m_pSettings(settings), m_links(std::move(links)), m_store(settings), m_book(&m_store), m_timer(m_book)
{
    m_timer.m_addNotice = [this](NoticeItem notice) { AddNotice(std::move(notice), FALSE, TRUE); };
    // The program is one the user chose for the reminder: started with an argument list.
    m_timer.m_runProgram = [](const std::string& program, const std::string& parameters) {
        return RunProgramOrCommand(program, parameters);
    };
    m_timer.m_noMissedReport = [this] { return m_pSettings != nullptr && m_pSettings->NoShowTimeOutDayTip != 0; };
}

CScheduleKeeper::~CScheduleKeeper()
{
    // What the tables hold still goes into the saves after the main window.
    if (m_links.detach) m_links.detach(&m_book);
    DestroyWindow();
}

void CScheduleKeeper::Start()
{
    if (GetSafeHwnd() != nullptr) return;
    CreateWindowHandle();
    if (m_pSettings != nullptr && m_links.attach) m_links.attach(&m_book);
    m_pNoticePopup = std::make_unique<CNoticePopupDlg>();
    m_pNoticePopup->hide();
    m_pNoticePopup->SetOwnerWnd(GetSafeHwnd());
    m_pReminderMenu = std::make_unique<CReminderNoticeMenu>(m_book, *m_pNoticePopup);
    m_pNoticePopup->Links().Register(m_pReminderMenu->LinkKind());
    // Other links of reminder notices name what the user chose to run: started with its parameters.
    m_pNoticePopup->Links().SetOtherLinks([](const FollowedNoticeLink& link) {
        RunProgramOrCommand(link.link, link.extra);
        return false;
    });
    SetTimer(CReminderTimer::kTimerId, CReminderTimer::kPeriodMs);
}

LRESULT CScheduleKeeper::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == CReminderTimer::kTimerId) m_timer.OnTimer();
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CScheduleKeeper::AddNotice(NoticeItem notice, BOOL clearFirst, BOOL show)
{
    if (m_pNoticePopup == nullptr) return;
    m_pNoticePopup->AddNotice(std::move(notice), clearFirst, FALSE);
    if (!show) return;
    // A popup whose display timer stopped slides in again. It is not hidden and shown for that: a
    // window manager that sees the hiding after the new showing drops the popup's stay-on-top state.
    if (m_pNoticePopup->IsClosed()) m_pNoticePopup->SlideIn();
    m_pNoticePopup->repaint();
    QApplication::beep();
}
