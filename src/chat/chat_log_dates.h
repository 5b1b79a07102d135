#pragma once
// The days of the chat log: the writer opens each peer's day with a red separator record that names
// the date, so a record's day is the date of the last separator before it.
#include "common/chat_font.h"
#include "platform/date_time.h"

#include <optional>
#include <string_view>

// Days since 1970-01-01 of the date's calendar day.
int DayNumber(const DateTime& date);

// The day a separator record names; none for any other record or a date that is not valid.
std::optional<int> SeparatorDay(const ChatFont& font, std::string_view text);

// How far back a history reaches, as the filter dialogs offer it.
enum class ChatLogRange { kToday = 0, kTwoDays = 1, kWeek = 2, kMonth = 3, kAllTime = 4 };

// True when a separator of day opens the range that ends today. A day after today opens every range
// but today's.
bool OpensChatLogRange(int day, int today, ChatLogRange range);
