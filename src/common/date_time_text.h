#pragma once
// The local clock in seconds, and the date and time texts ("2008-12-06 08:30:00") that users type.
#include "platform/date_time.h"
#include "platform/win_types.h"

#include <cstdint>
#include <string>
#include <string_view>

// Local wall-clock time (not UTC) in seconds since 1970-01-01 00:00.
DWORD GetLocalUnixTime();

// OLE automation dates: days since 1899-12-30 00:00 with the time of day as the fraction, as the
// group records keep their local creation and change times.
double OleDateFromLocalSeconds(std::int64_t localSeconds);
double LocalOleDateNow();

// strftime of a time in seconds since 1970 (UTC) as local time, and of the platform clock's now.
std::string FormatLocalTime(std::int64_t unixSeconds, const char* format);
std::string FormatLocalNow(const char* format);
// The same of a time already in local seconds (GetLocalUnixTime).
std::string FormatLocalSeconds(std::int64_t localSeconds, const char* format);

// Not empty after trimming, and only digits, '-', 'E' and at most one '.'.
BOOL IsNumberText(std::string_view text);

// The first blank-separated field is "Y-M-D": a 4-character year, month 1..12 and day 1..31 (the day is
// not checked against the month).
BOOL IsValidDateText(std::string_view text);

// The second blank-separated field (the first when there is only one) is "H:M:S" with one or two digits
// each: hours 0..23, minutes and seconds 0..59. Seconds are required.
BOOL IsValidTimeText(std::string_view text);

// "date time", both valid, 13 to 20 characters.
BOOL IsValidDateTimeText(std::string_view text);

// Now, with the date of the text (at 00:00:00) and then the time of the text where they are valid.
// A day beyond the end of its month becomes the month's last day.
DateTime ParseDateTimeText(std::string_view text);
