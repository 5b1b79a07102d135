#pragma once
// Keys and short texts of the day planner: the day key under which a day's note and reminders are
// stored, and one-line excerpts of notes for captions and day cells.
#include <string>
#include <string_view>

// "YYYYMMDD"
std::string MakeDayKey(int year, int month, int day);

// Line breaks become blanks; a text longer than maxBytes is cut before maxBytes - 2 bytes, never inside
// a double-byte character, and ends in "..".
std::string MakeOneLineText(std::string_view text, int maxBytes);
