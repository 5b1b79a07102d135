#pragma once
// Latin letters for a GBK text, so that a Chinese name can be found by typing its pinyin or the
// initials of its syllables. ASCII letters come out in capitals, syllables in lower case.
#include <string>
#include <string_view>

enum PinyinFlags : int {
    kPinyinFullSyllables = 1,  // clear: only the first letter of each syllable
    kPinyinMarkUnread = 2,     // characters without a reading become "?"; clear: they are dropped
    kPinyinDropFullWidth = 4,  // full-width characters never produce anything; kept for callers
};

// A negative flags value gives the empty text.
std::string ConvertToPinyin(std::string_view text, int flags);

// The plug-ins' form (the tools object): a text without a GBK lead byte comes back as it is, ASCII
// letters untouched, and full-width ASCII (row 0xA3) gives its ASCII character. Every flags value is
// read bit by bit.
std::string ConvertToPinyinForPlugins(std::string_view text, int flags);
