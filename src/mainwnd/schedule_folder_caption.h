#pragma once
// The caption of the main window's schedule folder at start-up: today's note and the number of
// today's reminders, from the stored day notes and reminders.
#include <map>
#include <string>

// notes: day key -> note text; reminders: "<day key>##<time>" -> reminder record.
std::string ScheduleFolderCaption(const std::map<std::string, std::string>& notes,
                                  const std::map<std::string, std::string>& reminders,
                                  const std::string& todayKey);
