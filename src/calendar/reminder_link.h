#pragma once
// The link by which a reminder's notice names its reminder: "#DAYCLOCK:" key "|@!*|" parameters
// "|@!*|" in the notice's extra text, with the reminder's program as the notice's link.
#include "platform/win_types.h"

#include <string>

inline constexpr char kReminderLinkPrefix[] = "#DAYCLOCK:";

struct ReminderNotice {
    std::string key;
    std::string program;
    std::string parameters;
};

std::string MakeReminderLink(const std::string& key, const std::string& parameters);
// FALSE for a notice that names no reminder (no "#DAYCLOCK:" at the start, or no separator). Pieces are
// trimmed; every "#DAYCLOCK:" leaves the key.
BOOL ReadReminderLink(const std::string& link, const std::string& extra, ReminderNotice* reminder);
// TRUE when the extra text is the link of the reminder of that key.
BOOL IsLinkOfReminder(const std::string& extra, const std::string& key);
