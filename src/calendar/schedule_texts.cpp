/*
 * Builds the planner's day keys and one-line excerpts, measuring length in bytes of GBK text.
 */
#include "calendar/schedule_texts.h"

#include "common/string_helpers.h"
#include "platform/text_encoding.h"

#include <cstdio>

std::string MakeDayKey(int year, int month, int day)
{
    char key[32];
    std::snprintf(key, sizeof key, "%04d%02d%02d", year, month, day);
    return key;
}

std::string MakeOneLineText(std::string_view text, int maxBytes)
{
    // The pair goes first so that a CR LF gives one blank; the other order would leave its CR
    // behind. A negative maxBytes means no limit.
    const std::string line = ReplaceAll(ReplaceAll(text, "\r\n", " "), "\n", " ");
    if (maxBytes < 0 || line.size() <= static_cast<std::size_t>(maxBytes)) return line;

    std::string cut;
    std::size_t i = 0;
    // With maxBytes 10, twelve ASCII letters become the first eight and "..", ten bytes in all.
    while (static_cast<int>(i) < maxBytes - 2 && i < line.size()) {
        // A double-byte character (or a lone CR with its follower) moves as one.
        const bool pair = IsGbkLeadByte(static_cast<unsigned char>(line[i])) || line[i] == '\r';
        const std::size_t width = pair && i + 1 < line.size() ? 2 : 1;
        cut.append(line, i, width);
        i += width;
    }
    return cut + "..";
}
