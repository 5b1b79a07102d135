/*
 * Copies text while dropping CR or widening LF to CR LF, cuts the result to the target's size and
 * ends it with a NUL. The pointer form of the widening copies its source first and hands that copy
 * to the view form, which does the work.
 */
#include "net/line_ends.h"

#include <algorithm>
#include <cstring>
#include <string>

int StripCarriageReturns(const char* source, char* target, int size)
{
    if (size < 1) return 0;
    int written = 0;
    for (; *source != '\0' && written < size - 1; ++source) {
        if (*source != '\r') target[written++] = *source;
    }
    target[written] = '\0';
    return written;
}

int ExpandLineFeeds(const char* source, char* target, int size)
{
    const std::string text(source);  // the target may be the source
    return ExpandLineFeeds(std::string_view(text), target, size);
}

int ExpandLineFeeds(std::string_view source, char* target, int size)
{
    if (size < 1) return 0;
    const std::size_t limit = static_cast<std::size_t>(size) - 1;
    std::size_t written = 0;
    // Runs between line feeds are copied whole.
    while (!source.empty() && written < limit) {
        // Without a further LF, find gives npos, and the smaller of remaining text and remaining
        // room decides.
        const std::size_t run = std::min(source.find('\n'), std::min(source.size(), limit - written));
        std::memcpy(target + written, source.data(), run);
        written += run;
        source.remove_prefix(run);
        if (source.empty() || written >= limit) break;
        target[written++] = '\r';
        if (written >= limit) break;
        target[written++] = '\n';
        source.remove_prefix(1);
    }
    target[written] = '\0';
    return static_cast<int>(written);
}
