#pragma once
// A reminder's stored form: its key "YYYYMMDD##HH:MM:SS" (the value name under "CLOCK_STR") and its
// record "prompt#~$#text#~$#run#~$#program#~$#parameters#~$#state", with the older five-field form
// (no parameters) still read. Times are local wall-clock times to the second.
#include "platform/date_time.h"
#include "platform/win_types.h"

#include <string>

constexpr int kReminderMissed = 1;   // "未提醒": its time passed while pending, not reported yet
constexpr int kReminderPending = 2;  // "待提醒": its time lies ahead
constexpr int kReminderDone = 3;     // "已提醒": it fired, or was reported as missed

// The editors' shut-down preset: the runner turns a program naming "自动关机" into the system's shutdown.
inline constexpr char kShutdownProgram[] = "自动关机(shutdown)";
inline constexpr char kShutdownParameters[] = "-s -f -t 0";

struct ReminderRecord {
    int prompt = 1;           // show a notice with the text
    std::string text;
    int run = 0;              // run the program
    std::string program;      // made by the user; started with an argument list, never a shell
    std::string parameters;
    int state = kReminderPending;
};

std::string MakeReminderKey(int year, int month, int day, int hour, int minute, int second);
std::string MakeReminderKey(const DateTime& when);
// Blanks around the key are ignored. FALSE (a time long past) for anything but 18 characters with "##"
// at 8 and 9 naming a date and time that exist.
BOOL ParseReminderKey(const std::string& key, DateTime* when);
// The day key: the first 8 characters.
std::string ReminderDayKey(const std::string& key);

ReminderRecord ParseReminderRecord(const std::string& record);
// A text field holding the separator would read back as other fields (a prompt text could become a
// program to run): a blank is put into every "#~$" of the texts, so each field reads back whole.
std::string FormatReminderRecord(const ReminderRecord& record);

// Calendar arithmetic on the wall clock: whole seconds forward or back.
DateTime AddSeconds(const DateTime& when, long long seconds);
