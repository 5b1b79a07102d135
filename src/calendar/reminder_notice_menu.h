#pragma once
// The reminder popup's kind of link: the action word of a notice that names a reminder opens the
// reminder menu (33153 to 33162), and the chosen command acts on the schedule's tables.
#include "calendar/reminder_link.h"
#include "controls/menu_table.h"
#include "controls/notice_link_router.h"
#include "platform/win_types.h"

#include <vector>

class CNoticePopupDlg;
class CScheduleBook;

class CReminderNoticeMenu {
public:
    CReminderNoticeMenu(CScheduleBook& book, CNoticePopupDlg& popup) : m_book(book), m_popup(popup) {}

    // The kind to register with the popup's links: "#DAYCLOCK:" at the start of a notice's extra text.
    NoticeLinkKind LinkKind();
    static const std::vector<MenuEntry>& Entries();
    // Runs the command on the reminder of the menu opened last; the reminder's notice leaves the popup
    // when the command moved or deleted it.
    void OnReminderCommand(UINT id);
    ReminderNotice m_reminder;

private:
    void ShowMenu(const FollowedNoticeLink& link);

    CScheduleBook& m_book;
    CNoticePopupDlg& m_popup;
};
