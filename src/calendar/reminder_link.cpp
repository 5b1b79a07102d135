/*
 * Packs a reminder's key and parameters into a notice's extra text and takes them apart again,
 * with the prefix and separator shared by both directions.
 */
#include "calendar/reminder_link.h"

#include "common/string_helpers.h"

namespace {

constexpr char kSeparator[] = "|@!*|";

}  // namespace

std::string MakeReminderLink(const std::string& key, const std::string& parameters)
{
    // Key K with parameters P becomes "#DAYCLOCK:K|@!*|P|@!*|".
    return kReminderLinkPrefix + key + kSeparator + parameters + kSeparator;
}

BOOL ReadReminderLink(const std::string& link, const std::string& extra, ReminderNotice* reminder)
{
    if (!extra.starts_with(kReminderLinkPrefix)) return FALSE;
    const std::vector<std::string> pieces = SplitString(extra, kSeparator, true, true);
    // With fewer than two pieces the function gives up before writing anything to reminder.
    if (pieces.size() < 2) return FALSE;
    reminder->key = std::string(TrimWhiteSpace(ReplaceAll(pieces[0], kReminderLinkPrefix, "")));
    reminder->parameters = pieces[1];
    reminder->program = link;
    return TRUE;
}

BOOL IsLinkOfReminder(const std::string& extra, const std::string& key)
{
    return extra.starts_with(kReminderLinkPrefix + key);
}
