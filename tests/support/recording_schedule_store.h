#pragma once
// A schedule store that keeps the values as written and counts the writes that ask for a save.
#include "calendar/schedule_book.h"

#include <ctime>
#include <map>
#include <string>

class RecordingScheduleStore : public ScheduleStore {
public:
    void SaveValue(const char* subKey, const std::string& name, const std::string& value, BOOL save) override
    {
        values[subKey][name] = value;
        saves += save ? 1 : 0;
    }
    void DeleteValue(const char* subKey, const std::string& name, BOOL save) override
    {
        values[subKey].erase(name);
        saves += save ? 1 : 0;
    }
    void SaveWhole() override { ++saves; }

    std::map<std::string, std::map<std::string, std::string>> values;
    int saves = 0;
};

// Local seconds since 1970 of a wall-clock time, for ClockOverride.
inline std::int64_t LocalSecondsOf(int year, int month, int day, int hour, int minute, int second = 0)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return timegm(&fields);
}
