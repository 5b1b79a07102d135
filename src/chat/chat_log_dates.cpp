/*
 * Works out calendar days for the chat log, so that histories can be cut by age. SeparatorDay
 * recognises a separator record and turns its date into a day number, and OpensChatLogRange
 * compares that number with today's.
 */
#include "chat/chat_log_dates.h"

#include "chat/chat_log_file.h"
#include "common/date_time_text.h"

#include <chrono>
#include <string>

namespace {

constexpr std::string_view kSeparatorHead = "-----------------------------------------\n日期:";
constexpr std::string_view kSeparatorTail = "\n-----------------------------------------\n";

}  // namespace

int DayNumber(const DateTime& date)
{
    using namespace std::chrono;
    // The date must be valid, which SeparatorDay checks before it calls. 1970-01-02 gives 1, and
    // earlier dates give negative numbers.
    const year_month_day ymd{year(date.year), month(static_cast<unsigned>(date.month)),
                             day(static_cast<unsigned>(date.day))};
    return static_cast<int>(sys_days(ymd).time_since_epoch().count());
}

std::optional<int> SeparatorDay(const ChatFont& font, std::string_view text)
{
    // The colour is compared first, which spares ordinary records the text search.
    if (font.color != kChatLogSeparatorColor) return std::nullopt;
    const auto head = text.find(kSeparatorHead);
    const auto tail = text.find(kSeparatorTail);
    if (head == std::string_view::npos || tail == std::string_view::npos) return std::nullopt;
    // What is left once both marker lines are taken out is the date.
    std::string date(text);
    date.erase(head, kSeparatorHead.size());
    // Searched again after the head is gone: a tail match that overlapped the head's dashes has
    // vanished, and such a text is no separator.
    const auto rest = date.find(kSeparatorTail);
    if (rest == std::string::npos) return std::nullopt;
    date.erase(rest, kSeparatorTail.size());
    // A space would mean a time after the date, which a separator does not have.
    if (!IsValidDateText(date) || date.find(' ') != std::string::npos) return std::nullopt;
    return DayNumber(ParseDateTimeText(date));
}

bool OpensChatLogRange(int day, int today, ChatLogRange range)
{
    // With today at 100, day 94 has age 6 and still opens the week, while day 93 does not.
    const int age = today - day;
    switch (range) {
    case ChatLogRange::kToday: return age == 0;
    case ChatLogRange::kTwoDays: return age <= 1;
    case ChatLogRange::kWeek: return age <= 6;
    case ChatLogRange::kMonth: return age <= 30;
    case ChatLogRange::kAllTime: return true;
    }
    return false;
}
