/*
 * Turns reminders into stored text and back: times to fixed-width keys, records to six fields
 * joined by a separator. Keys are read strictly, so a wrong length or an impossible date is
 * refused, while records are read leniently, with absent fields taken as empty or zero. Formatting
 * breaks up separators inside the texts, which lets the splitter find the same fields again.
 * AddSeconds also serves the key parser, which adds zero seconds to see whether a date survives
 * unchanged.
 */
#include "calendar/reminder_records.h"

#include "common/string_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr char kSeparator[] = "#~$#";
constexpr std::size_t kSeparatorLength = sizeof kSeparator - 1;
constexpr std::size_t kFieldCount = 6;
// Eight date digits, two "#" and eight characters of time: 8 + 2 + 8.
constexpr std::size_t kKeyLength = 18;
constexpr std::size_t kDayKeyLength = 8;

// Fields 1 to 5 end at the next separator; field 6 runs to the end of the text.
std::vector<std::string> SplitFields(const std::string& record)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Stops after five separators, so the sixth field may itself hold one. "1#~$#Tea" leaves the
    // loop with "1"; "Tea" is added after it and four empty fields follow.
    while (fields.size() + 1 < kFieldCount && start <= record.size()) {
        const std::size_t found = record.find(kSeparator, start);
        if (found == std::string::npos) break;
        fields.push_back(record.substr(start, found - start));
        start = found + kSeparatorLength;
    }
    fields.push_back(start <= record.size() ? record.substr(start) : std::string());
    // Pads to six entries so that ParseReminderRecord can index without checks.
    fields.resize(kFieldCount);
    return fields;
}

std::string Unsplittable(const std::string& text)
{
    // Breaking the first three characters also covers a text ending in "#~$": the "#" of the real
    // separator behind it would otherwise complete a false one and shift the fields.
    return ReplaceAll(text, "#~$", "#~ $");
}

int Number(const std::string& text, std::size_t at, std::size_t length)
{
    return std::atoi(text.substr(at, length).c_str());
}

}  // namespace

std::string MakeReminderKey(int year, int month, int day, int hour, int minute, int second)
{
    char key[48];
    std::snprintf(key, sizeof key, "%04d%02d%02d##%02d:%02d:%02d", year, month, day, hour, minute, second);
    return key;
}

std::string MakeReminderKey(const DateTime& when)
{
    return MakeReminderKey(when.year, when.month, when.day, when.hour, when.minute, when.second);
}

BOOL ParseReminderKey(const std::string& key, DateTime* when)
{
    const std::string trimmed(TrimWhiteSpace(key));
    if (trimmed.size() != kKeyLength || trimmed.compare(kDayKeyLength, 2, "##") != 0) return FALSE;
    const DateTime parsed{Number(trimmed, 0, 4),  Number(trimmed, 4, 2),  Number(trimmed, 6, 2),
                          Number(trimmed, 10, 2), Number(trimmed, 13, 2), Number(trimmed, 16, 2)};
    // A date that does not exist (30 February, month 13) does not come back the same.
    if (parsed.year < 100 || parsed.month < 1 || parsed.month > 12 || parsed.day < 1 || parsed.hour > 23 ||
        parsed.minute > 59 || parsed.second > 59 || AddSeconds(parsed, 0) != parsed)
        return FALSE;
    *when = parsed;
    return TRUE;
}

std::string ReminderDayKey(const std::string& key)
{
    return key.substr(0, kDayKeyLength);
}

ReminderRecord ParseReminderRecord(const std::string& record)
{
    const std::vector<std::string> fields = SplitFields(record);
    ReminderRecord parsed;
    parsed.prompt = std::atoi(fields[0].c_str());
    parsed.text = fields[1];
    parsed.run = std::atoi(fields[2].c_str());
    parsed.program = fields[3];
    // With four separators the sixth field is empty and the state sits in the fifth:
    // "1#~$#Tea#~$#0#~$##~$#2" gives fields[4] "2", so state 2 and no parameters.
    const bool fiveFields = fields[5].empty();
    parsed.parameters = fiveFields ? std::string() : fields[4];
    parsed.state = std::atoi((fiveFields ? fields[4] : fields[5]).c_str());
    if (parsed.program.empty()) parsed.parameters.clear();
    return parsed;
}

std::string FormatReminderRecord(const ReminderRecord& record)
{
    const std::string separator = kSeparator;
    return std::to_string(record.prompt) + separator + Unsplittable(record.text) + separator +
           std::to_string(record.run) + separator + Unsplittable(record.program) + separator +
           Unsplittable(record.parameters) + separator + std::to_string(record.state);
}

// timegm carries overflowing fields, so 31 December 23:59:30 plus 45 seconds is 1 January 00:00:15
// of the next year, and 30 February comes back as a March date.
DateTime AddSeconds(const DateTime& when, long long seconds)
{
    std::tm fields{};
    fields.tm_year = when.year - 1900;
    fields.tm_mon = when.month - 1;
    fields.tm_mday = when.day;
    fields.tm_hour = when.hour;
    fields.tm_min = when.minute;
    fields.tm_sec = when.second;
    // Counted as UTC, so that a change of daylight saving never shifts the wall clock.
    const std::time_t moved = timegm(&fields) + static_cast<std::time_t>(seconds);
    std::tm result{};
    gmtime_r(&moved, &result);
    return DateTime{result.tm_year + 1900, result.tm_mon + 1, result.tm_mday,
                    result.tm_hour,        result.tm_min,     result.tm_sec};
}
