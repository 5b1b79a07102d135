#pragma once
// Keys and short texts of the day planner: the day key under which a day's note and reminders are
// stored, and one-line excerpts of notes for captions and day cells.
#include <cstdio>
#include <string>
#include <string_view>

// printf into a string; the planner's texts are short (at most 511 bytes).
template <typename... Values>
std::string FormatScheduleText(const char* format, Values... values)
{
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// "YYYYMMDD"
std::string MakeDayKey(int year, int month, int day);

// Line breaks become blanks; a text longer than maxBytes is cut before maxBytes - 2 bytes, never inside
// a double-byte character, and ends in "..".
std::string MakeOneLineText(std::string_view text, int maxBytes);
