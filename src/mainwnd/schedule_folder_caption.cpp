/*
 * Builds the schedule folder's caption from today's note and the number of today's reminders, as
 * one of four forms.
 */
#include "mainwnd/schedule_folder_caption.h"

#include "calendar/schedule_texts.h"

#include <cstdio>

namespace {

constexpr const char* kBaseCaption = "日程安排提醒";

}  // namespace

std::string ScheduleFolderCaption(const std::map<std::string, std::string>& notes,
                                  const std::map<std::string, std::string>& reminders,
                                  const std::string& todayKey)
{
    const auto note = notes.find(todayKey);
    // Without a note entry for today the reminders are not counted at all; an entry with an empty
    // text still lets the count show.
    if (note == notes.end()) return kBaseCaption;
    int count = 0;
    for (const auto& [key, record] : reminders) {
        // Cuts the time off the key; a key without "##" is compared whole.
        if (key.substr(0, key.find("##")) == todayKey) ++count;
    }
    char counted[64];
    if (!note->second.empty() && count > 0) {
        std::snprintf(counted, sizeof counted, " [%d提醒]", count);
        // The note gets a limit of 6 here, not 10, as the count follows it.
        return std::string(kBaseCaption) + "-[记事]" + MakeOneLineText(note->second, 6) + counted;
    }
    if (!note->second.empty())
        return std::string(kBaseCaption) + "-[今日记事]" + MakeOneLineText(note->second, 10);
    if (count > 0) {
        std::snprintf(counted, sizeof counted, " - [今日%d条提醒]", count);
        return std::string(kBaseCaption) + counted;
    }
    return kBaseCaption;
}
