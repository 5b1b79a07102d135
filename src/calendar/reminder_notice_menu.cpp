/*
 * Shows a menu when the link of a reminder's notice is followed, and acts on the choice. LinkKind
 * supplies the callback; ShowMenu reads the link into m_reminder, offers the command to plug-ins
 * and passes what they leave to OnReminderCommand. That method relies on m_reminder being filled,
 * lends the popup's dialogs to ApplyReminderCommand and removes the notice when told to.
 */
#include "calendar/reminder_notice_menu.h"

#include "calendar/reminder_edit_dlg.h"
#include "calendar/reminder_notice_actions.h"
#include "common/program_launch.h"
#include "controls/plugin_menus.h"
#include "controls/plugin_selection.h"
#include "controls/notice_popup_dlg.h"
#include "platform/message_box.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

NoticeLinkKind CReminderNoticeMenu::LinkKind()
{
    NoticeLinkKind kind;
    kind.prefix = kReminderLinkPrefix;
    kind.inExtra = true;
    // The callback holds this, so the object must outlive any use of the returned kind.
    kind.follow = [this](const FollowedNoticeLink& link) {
        ShowMenu(link);
        return false;  // a command that dealt with the reminder takes its notice out itself
    };
    return kind;
}

void CReminderNoticeMenu::ShowMenu(const FollowedNoticeLink& link)
{
    // An extra text that names no reminder ends here, before a menu is built.
    if (!ReadReminderLink(link.link, link.extra, &m_reminder)) return;
    const std::unique_ptr<QMenu> menu = BuildMenu(Entries());
    // The entries have a single top-level item, and its submenu is what pops up. It belongs to the
    // outer menu, which must therefore live until the choice has been read.
    QMenu* reminderMenu = menu->actions().isEmpty() ? nullptr : menu->actions().front()->menu();
    if (reminderMenu == nullptr) return;
    // Plug-in items have to be in place before exec, which blocks until the menu closes and
    // returns null when it is dismissed.
    InsertPluginMenuItems(TK_MenuReminderNotice, reminderMenu);
    const QAction* chosen = reminderMenu->exec(QCursor::pos());
    if (chosen == nullptr) return;
    const UINT id = chosen->data().toUInt();
    // A plug-in's item learns the reminder the notice is about.
    const std::string key = m_reminder.key;
    // Plug-ins are asked first; a command they do not handle goes to the built-in ones.
    if (!RunPluginMenuCommand(id, {TK_MenuReminderNotice},
                              [&key](std::int32_t) { return MakePluginDataSet({{"TK_ClockDayKey", key}}); }))
        OnReminderCommand(id);
}

const std::vector<MenuEntry>& CReminderNoticeMenu::Entries()
{
    // The list is built on the first call and reused. The numbers 33153 to 33159 are positions in
    // the delay tables of ApplyReminderCommand, so a label must match its place there: 33157 is
    // index 4, two hours.
    static const std::vector<MenuEntry> entries = {Submenu("提醒", {
                                                                     MenuCommand(33153, "5分钟后再提醒"),
                                                                     MenuCommand(33154, "10分钟后再提醒"),
                                                                     MenuCommand(33155, "30分钟后再提醒"),
                                                                     MenuCommand(33156, "1小时后再提醒"),
                                                                     MenuCommand(33157, "2小时后再提醒"),
                                                                     MenuCommand(33158, "明天同时间提醒"),
                                                                     MenuCommand(33159, "下周同时间提醒"),
                                                                     MenuCommand(ID_REMINDER_CUSTOM, "自定义再提醒"),
                                                                     MenuSeparator(),
                                                                     MenuCommand(ID_REMINDER_RUN, "运行提醒程序"),
                                                                     MenuSeparator(),
                                                                     MenuCommand(ID_REMINDER_DELETE, "删除此提醒"),
                                                                 })};
    return entries;
}

void CReminderNoticeMenu::OnReminderCommand(UINT id)
{
    // The callbacks are used during the call below, so holding this is enough.
    const ReminderActionHost host{
        [this](const std::string& question) {
            return MessageBox(m_popup.GetSafeHwnd(), question, "提示", MB_YESNO | MB_ICONQUESTION) == IDYES;
        },
        // The reminder's program is one the user entered: run with an argument list, its error dropped.
        [](const std::string& program, const std::string& parameters) { RunProgramOrCommand(program, parameters); },
        EditReminderInDialog};
    // FALSE covers a program run, a declined question, a cancelled edit and a reminder no longer
    // found; the notice stays in each case.
    if (!ApplyReminderCommand(m_book, m_reminder, id, host)) return;
    // m_reminder still holds the key the notice was made with, even after the reminder has moved
    // to a new one, so the old notice is found by it.
    m_popup.RemoveFirstNotice([this](const NoticeItem& item) { return IsLinkOfReminder(item.extra, m_reminder.key); });
}
