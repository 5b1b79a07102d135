#include "net/line_ends.h"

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
    if (size < 1) return 0;
    const std::string text(source);  // the target may be the source
    const int limit = size - 1;
    int written = 0;
    for (const char c : text) {
        if (written >= limit) break;
        if (c == '\n') {
            target[written++] = '\r';
            if (written >= limit) break;
        }
        target[written++] = c;
    }
    target[written] = '\0';
    return written;
}
