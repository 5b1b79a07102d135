/*
 * Turns the platform clock's local std::tm, whose years count from 1900 and months from 0, into
 * calendar numbers and text.
 */
#include "platform/date_time.h"

#include "platform/clock.h"

#include <cstdio>

DateTime DateTime::Now()
{
    const std::tm now = LocalNow();
    return DateTime{now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec};
}

std::string DateTime::Format() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}
