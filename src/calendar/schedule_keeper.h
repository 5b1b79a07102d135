#pragma once
// What the schedule panel keeps while the main window lives: the schedule's tables in the settings'
// store, the reminder check every 5 seconds and the popup of reminder notices, whose menu acts on the
// tables; the schedule panel (schedule_panel_dlg.h) shows them.
#include "calendar/reminder_notice_menu.h"
#include "calendar/reminder_timer.h"
#include "calendar/schedule_book.h"
#include "calendar/settings_schedule_store.h"
#include "platform/message_window.h"

#include <functional>
#include <memory>

class CNoticePopupDlg;
class CSettings;

// How the tables reach the settings' loads and saves, given by the keeper's owner: attached at the
// start, detached at the end (what they held is kept for the saves after the keeper).
struct ScheduleBookLinks {
    std::function<void(CScheduleBook* book)> attach;
    std::function<void(const CScheduleBook* book)> detach;
};

class CScheduleKeeper : public MessageWindow {
public:
    explicit CScheduleKeeper(CSettings* settings, ScheduleBookLinks links = {});
    ~CScheduleKeeper() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Fills the tables from the loaded settings, takes over their saving, creates the hidden popup and
    // starts the check.
    void Start();
    // Adds a notice to the popup; with show, slides the popup in again (unless it is still showing) and
    // beeps.
    void AddNotice(NoticeItem notice, BOOL clearFirst, BOOL show);

    CScheduleBook& Book() { return m_book; }
    CReminderTimer& Timer() { return m_timer; }
    CNoticePopupDlg* NoticePopup() const { return m_pNoticePopup.get(); }
    CReminderNoticeMenu* ReminderMenu() const { return m_pReminderMenu.get(); }

private:
    CSettings* m_pSettings;
    ScheduleBookLinks m_links;
    SettingsScheduleStore m_store;
    CScheduleBook m_book;
    CReminderTimer m_timer;
    std::unique_ptr<CNoticePopupDlg> m_pNoticePopup;
    std::unique_ptr<CReminderNoticeMenu> m_pReminderMenu;
};
