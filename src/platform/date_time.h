#pragma once
// A local calendar date and time of day, to the second.
#include <compare>
#include <string>

struct DateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;

    // The local time of the platform clock, so tests drive it with ClockOverride.
    static DateTime Now();

    // "YYYY-MM-DD HH:MM:SS"
    std::string Format() const;

    // Field by field from the year down is chronological order.
    auto operator<=>(const DateTime&) const = default;
};
