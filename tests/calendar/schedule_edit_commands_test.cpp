// The schedule panel's editing commands on the tables and the store: notes and reminders made, edited
// and deleted through a scripted host that stands for the editors and the questions.
#include "calendar/schedule_edit_commands.h"

#include "calendar/schedule_texts.h"
#include "platform/clock.h"
#include "support/recording_schedule_store.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// A book with the 15th of March selected while the clock stands at the 10th, so reminders made on
// the selected day are still ahead and become pending. Host() runs while edit is being built,
// before shown, answer and the texts exist; its lambdas may therefore only capture this and must
// not touch those members until a command is called.
struct Editing {
    Editing() : clock(0, LocalSecondsOf(2026, 3, 10, 9, 0, 0)), month(DateTime{2026, 3, 15, 0, 0, 0}) {}
    ScheduleEditHost Host()
    {
        // Each callback first records what it was given, then acts on answer. The marks tell the
        // entries apart: "|" for an editor, "?" between a question's caption and text, "!" for a
        // plain message.
        ScheduleEditHost host;
        host.editNote = [this](const std::string& caption, std::string& note) {
            shown.push_back(caption + "|" + note);
            // A cancel returns before the note is written, so the caller's text stays as it was.
            if (!answer) return false;
            note = noteText;
            return true;
        };
        host.editReminder = [this](const std::string& caption, DateTime& when, ReminderRecord& fields) {
            shown.push_back(caption + "|" + when.Format() + "|" + fields.text);
            if (!answer) return false;
            // Only the hour changes; the date, minutes and seconds stay as the command passed them
            // in.
            when.hour = editedHour;
            fields.text = reminderText;
            return true;
        };
        host.ask = [this](const std::string& text, const std::string& caption) {
            shown.push_back(caption + "?" + text);
            return answer;
        };
        host.inform = [this](const std::string& text) { shown.push_back("!" + text); };
        return host;
    }
    // Goes straight to the book, past the editor, so shown stays empty during a test's setup.
    void AddReminder(int day, int hour, const std::string& text)
    {
        ReminderRecord fields;
        fields.text = text;
        book.SetReminder(DateTime{2026, 3, day, hour, 0, 0}, fields, TRUE);
    }

    ClockOverride clock;
    RecordingScheduleStore store;
    CScheduleBook book{&store};
    ScheduleMonth month;
    ScheduleEditCommands edit{book, month, Host()};
    Strings shown;
    bool answer = true;
    std::string noteText = "交周报";
    std::string reminderText = "开会";
    int editedHour = 10;
};

}  // namespace

TEST(ScheduleEditCommands, RowTimes)
{
    // Blanks around the time are ignored, but each part needs two digits within its range, so
    // "8:05:00" and "24:00:00" are both refused.
    DateTime when;
    ASSERT_TRUE(ReadRowTime(" 08:05:00 ", 2026, 3, 15, &when));
    EXPECT_EQ(when, (DateTime{2026, 3, 15, 8, 5, 0}));
    for (const char* text : {"", " ", "8:05:00", "24:00:00", "08:60:00", "08:05:6x"})
        EXPECT_FALSE(ReadRowTime(text, 2026, 3, 15, &when)) << text;
}

TEST(ScheduleEditCommands, NotesAreMadeEditedAndDeletedAlike)
{
    Editing e;
    EXPECT_TRUE(e.edit.EditDayNote(15));
    EXPECT_EQ(e.book.GetDayNote(2026, 3, 15), "交周报");
    EXPECT_EQ(e.store.values["PLAN_STR"]["20260315"], "交周报");
    // Nothing follows the bar because the day had no note when the editor opened.
    EXPECT_EQ(e.shown, Strings{"日程安排与记事(2026年03月15日)|"});

    e.answer = false;  // cancel
    EXPECT_FALSE(e.edit.EditDayNote(15));
    EXPECT_EQ(e.book.GetDayNote(2026, 3, 15), "交周报");

    // An emptied text and the menu's delete leave the same stored state.
    e.answer = true;
    // Blanks and line breaks alone count as no note, so confirming the editor deletes it. The
    // whole store is copied then, the note is made again, and the menu's delete has to bring back
    // exactly that copy.
    e.noteText = " \r\n ";
    EXPECT_TRUE(e.edit.EditDayNote(15));
    const auto emptied = e.store.values;
    e.noteText = "交周报";
    e.edit.EditDayNote(15);
    e.shown.clear();
    EXPECT_TRUE(e.edit.DeleteDayNote(15));
    EXPECT_EQ(e.store.values, emptied);
    EXPECT_EQ(e.book.m_notes.count("20260315"), 0u);
    EXPECT_EQ(e.shown,
              Strings{"提示?您是否真的要删除 2026年03月15日 这一天的记事内容?\r\n记事内容为:\r\n交周报"});

    e.shown.clear();
    // With no note left there is nothing to confirm: a message is shown instead of a question, and
    // the result is false.
    EXPECT_FALSE(e.edit.DeleteDayNote(15));
    EXPECT_EQ(e.shown, Strings{"!2026年03月15日 这一天无记事内容."});
}

TEST(ScheduleEditCommands, RemindersAddedEditedAndDeleted)
{
    Editing e;
    // Added at the clock's time of day, then set to 10:00 in the editor.
    EXPECT_TRUE(e.edit.AddReminder());
    EXPECT_EQ(e.shown, Strings{"日程提醒(2026年03月15日)|2026-03-15 09:00:00|"});
    ASSERT_EQ(e.book.m_reminders.count("20260315##10:00:00"), 1u);
    EXPECT_EQ(e.book.m_pending, Strings{"20260315##10:00:00"});

    // One at a time that is taken replaces it: one row, one pending entry.
    e.reminderText = "另一个";
    // The editor returns 10:00 again, which forms the same key, so the second reminder overwrites
    // the first instead of standing beside it.
    EXPECT_TRUE(e.edit.AddReminder());
    EXPECT_EQ(e.book.m_reminders.size(), 1u);
    EXPECT_EQ(e.book.m_pending.size(), 1u);

    // A row's time opens its reminder; the edited hour moves it.
    e.shown.clear();
    // Moving from 10:00 to 11:00 changes the key, so the old one has to go from both the book and
    // the store, or the reminder would exist twice.
    e.editedHour = 11;
    EXPECT_TRUE(e.edit.EditReminderRow("10:00:00"));
    EXPECT_EQ(e.shown, Strings{"日程提醒(2026年03月15日)|2026-03-15 10:00:00|另一个"});
    EXPECT_EQ(e.book.m_reminders.count("20260315##10:00:00"), 0u);
    EXPECT_EQ(e.book.m_reminders.count("20260315##11:00:00"), 1u);
    EXPECT_EQ(e.store.values["CLOCK_STR"].count("20260315##10:00:00"), 0u);
    EXPECT_FALSE(e.edit.EditReminderRow("07:00:00"));  // no such reminder

    // The buttons need a row with a time.
    e.shown.clear();
    // Row -1 means that nothing is selected, while row 3 with a blank time is a row without a
    // reminder. Each gets its own message, and no question is asked.
    EXPECT_FALSE(e.edit.ModifyReminder(-1, ""));
    EXPECT_FALSE(e.edit.ModifyReminder(3, " "));
    EXPECT_FALSE(e.edit.DeleteReminder(-1, ""));
    EXPECT_FALSE(e.edit.DeleteReminder(3, " "));
    EXPECT_EQ(e.shown, (Strings{"!请在下面列表框中选择要修改的提醒记录。", "!没有您要修改的提醒记录内容。",
                                "!请在下面列表框中选择要删除的提醒记录。", "!没有您要删除的提醒记录内容。"}));

    e.shown.clear();
    // Answering No leaves the reminder in place. After Yes the table, the pending list and the
    // day's mark must all be empty, as it was the only one.
    e.answer = false;
    EXPECT_FALSE(e.edit.DeleteReminder(0, "11:00:00"));
    EXPECT_EQ(e.book.m_reminders.size(), 1u);
    e.answer = true;
    EXPECT_TRUE(e.edit.DeleteReminder(0, "11:00:00"));
    EXPECT_TRUE(e.book.m_reminders.empty());
    EXPECT_TRUE(e.book.m_pending.empty());
    EXPECT_TRUE(e.book.m_dayIndex.empty());
    EXPECT_EQ(e.shown[0], "提示?您是否真的要删除 2026年 3月15日 11时00分00秒 的日程提醒?");
}

TEST(ScheduleEditCommands, ADaysRemindersAndNoteDeletedTogether)
{
    Editing e;
    e.AddReminder(15, 10, "a");
    e.AddReminder(15, 11, "b");
    // The reminder on the 16th shows that only the selected day is cleared.
    e.AddReminder(16, 10, "next day");
    e.book.SetDayNote(2026, 3, 15, "交周报", TRUE);

    // The setup writes to the store as well, so the count restarts to measure the command alone.
    e.store.saves = 0;
    EXPECT_TRUE(e.edit.DeleteDayReminders());
    EXPECT_EQ(e.shown, Strings{"?您是否真的要删除 2026年 3月15日 的全部日程提醒?"});
    EXPECT_EQ(e.book.m_reminders.size(), 1u);
    EXPECT_EQ(e.book.m_dayIndex.count("20260315"), 0u);
    EXPECT_EQ(e.book.m_pending, Strings{"20260316##10:00:00"});
    EXPECT_EQ(e.store.saves, 1);  // one whole write for the day
    EXPECT_EQ(e.book.GetDayNote(2026, 3, 15), "交周报");

    // The note without reminders: one write, not a second one.
    e.store.saves = 0;
    // The reminders are already gone, yet the day's note must still be deleted, with a single
    // save.
    EXPECT_TRUE(e.edit.DeleteDayAll());
    EXPECT_TRUE(e.book.GetDayNote(2026, 3, 15).empty());
    EXPECT_EQ(e.store.saves, 1);

    // Answering No for the 16th must leave its one reminder in the book.
    e.answer = false;
    e.month.SelectDay(16);
    EXPECT_FALSE(e.edit.DeleteDayAll());
    EXPECT_EQ(e.book.m_reminders.size(), 1u);
}
