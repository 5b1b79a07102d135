/*
 * Checks and reads typed dates and times, and turns clock values into text or OLE dates. ReadDate
 * and ReadTime do the parsing: each trims the text, picks one blank-separated field, has
 * ThreeNumbers split it and tests the ranges, giving nullopt on failure. The validity tests and
 * ParseDateTimeText rest on these same two readers, so they agree on what counts as a date or a
 * time. The formatting functions differ in how they get their tm and share FormatFields.
 */
#include "common/date_time_text.h"

#include "common/string_helpers.h"
#include "platform/clock.h"

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct DateFields {
    int year;
    int month;
    int day;
};

struct TimeFields {
    int hour;
    int minute;
    int second;
};

// Fields of the trimmed text between blanks; runs of blanks count as one.
std::vector<std::string_view> BlankSeparatedFields(std::string_view text)
{
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', position);
        if (start == std::string_view::npos) break;
        // After the last field find gives npos; min turns that into the end of the text, which
        // also ends the loop.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        fields.push_back(text.substr(start, end - start));
        position = end;
    }
    return fields;
}

// Exactly three numeric fields between separators, each of minWidth..maxWidth characters.
std::optional<std::vector<int>> ThreeNumbers(std::string_view text, std::string_view separator,
                                             const std::size_t (&minWidth)[3],
                                             const std::size_t (&maxWidth)[3])
{
    const std::vector<std::string> parts = SplitString(text, separator, true, true);
    if (parts.size() != 3) return std::nullopt;
    std::vector<int> numbers;
    for (std::size_t i = 0; i < 3; ++i) {
        if (parts[i].size() < minWidth[i] || parts[i].size() > maxWidth[i] || !IsNumberText(parts[i])) {
            return std::nullopt;
        }
        numbers.push_back(std::atoi(parts[i].c_str()));
    }
    return numbers;
}

std::optional<DateFields> ReadDate(std::string_view text)
{
    text = TrimWhiteSpace(text);
    // The shortest date, "2008-1-2", has 8 characters. Passing this test also means that there is
    // a field for front() to return.
    if (text.size() < 8) return std::nullopt;
    const std::string_view datePart = BlankSeparatedFields(text).front();
    if (datePart.size() < 8 || datePart.size() > 10 || datePart.find('-') == std::string_view::npos) {
        return std::nullopt;
    }
    const auto numbers = ThreeNumbers(datePart, "-", {4, 1, 1}, {4, 2, 2});
    if (!numbers) return std::nullopt;
    const DateFields date{(*numbers)[0], (*numbers)[1], (*numbers)[2]};
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
    return date;
}

std::optional<TimeFields> ReadTime(std::string_view text)
{
    text = TrimWhiteSpace(text);
    if (text.size() < 5) return std::nullopt;
    const std::vector<std::string_view> fields = BlankSeparatedFields(text);
    // A lone date is taken as the time field here and then refused for its length or its missing
    // ':'.
    const std::string_view timePart = fields.size() >= 2 ? fields[1] : fields[0];
    if (timePart.size() < 5 || timePart.size() > 8 || timePart.find(':') == std::string_view::npos) {
        return std::nullopt;
    }
    const auto numbers = ThreeNumbers(timePart, ":", {1, 1, 1}, {2, 2, 2});
    if (!numbers) return std::nullopt;
    const TimeFields time{(*numbers)[0], (*numbers)[1], (*numbers)[2]};
    // The lower bounds are needed: "-5" passes IsNumberText, and atoi makes it -5.
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59) {
        return std::nullopt;
    }
    return time;
}

// The month must be 1..12, which ReadDate ensures, or the table would be read out of bounds. 2000
// is a leap year, 1900 is not.
int DaysInMonth(int year, int month)
{
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

DWORD GetLocalUnixTime()
{
    return static_cast<DWORD>(LocalUnixSeconds());
}

BOOL IsNumberText(std::string_view text)
{
    text = TrimWhiteSpace(text);
    if (text.empty()) return FALSE;
    int points = 0;
    for (const char c : text) {
        if (c == '.') {
            if (++points > 1) return FALSE;
        } else if (!(c >= '0' && c <= '9') && c != '-' && c != 'E') {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL IsValidDateText(std::string_view text)
{
    return ReadDate(text).has_value();
}

BOOL IsValidTimeText(std::string_view text)
{
    return ReadTime(text).has_value();
}

BOOL IsValidDateTimeText(std::string_view text)
{
    text = TrimWhiteSpace(text);
    // The shortest pair, "2008-1-2 0:0:0", has 14 characters and the longest with a single blank
    // has 19, so the upper limit leaves room for one extra blank.
    return text.find(' ') != std::string_view::npos && text.size() >= 13 && text.size() <= 20 &&
           IsValidDateText(text) && IsValidTimeText(text);
}

DateTime ParseDateTimeText(std::string_view text)
{
    DateTime result = DateTime::Now();
    // The date must come before the time, because it replaces the whole result and would wipe out
    // hours already set. "2023-02-31 08:30:00" gives 28 February 2023, 08:30:00; "08:30:00" alone
    // keeps today's date.
    if (const auto date = ReadDate(text)) {
        result = DateTime{date->year, date->month, std::min(date->day, DaysInMonth(date->year, date->month))};
    }
    if (const auto time = ReadTime(text)) {
        result.hour = time->hour;
        result.minute = time->minute;
        result.second = time->second;
    }
    return result;
}

namespace {

std::string FormatFields(const std::tm& fields, const char* format)
{
    char text[64];
    // strftime returns the number of characters written, or 0 when the text and its terminator do
    // not fit in 64 bytes; the result is then empty.
    return std::string(text, std::strftime(text, sizeof text, format, &fields));
}

}  // namespace

std::string FormatLocalTime(std::int64_t unixSeconds, const char* format)
{
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&time, &local);
    return FormatFields(local, format);
}

std::string FormatLocalSeconds(std::int64_t localSeconds, const char* format)
{
    // Local seconds hold the zone's offset already: broken down as UTC they give the local fields.
    const std::time_t time = static_cast<std::time_t>(localSeconds);
    std::tm local{};
    gmtime_r(&time, &local);
    return FormatFields(local, format);
}

std::string FormatLocalNow(const char* format)
{
    return FormatFields(LocalNow(), format);
}

double OleDateFromLocalSeconds(std::int64_t localSeconds)
{
    constexpr double kDaysFrom1899To1970 = 25569.0;
    // 43200 local seconds, noon on 1970-01-01, give 25569.5.
    return kDaysFrom1899To1970 + static_cast<double>(localSeconds) / 86400.0;
}

double LocalOleDateNow()
{
    return OleDateFromLocalSeconds(LocalUnixSeconds());
}
