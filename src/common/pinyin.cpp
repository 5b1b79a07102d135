#include "common/pinyin.h"

#include "common/pinyin_table.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <array>

namespace {

// Full syllables are cut to five letters: "zhuang" reads "zhuan".
constexpr std::size_t kSyllableLetters = 5;

// Row 0xA2 of GBK: runs of enclosed and Roman numerals, each counting up from 1.
struct NumeralRun {
    unsigned char first, last;
};
constexpr std::array<NumeralRun, 6> kNumeralRuns = {{
    {0xA1, 0xAA},  // ⅰ..ⅹ
    {0xB1, 0xC4},  // ⒈..⒛
    {0xC5, 0xD8},  // ⑴..⒇
    {0xD9, 0xE2},  // ①..⑩
    {0xE5, 0xEE},  // ㈠..㈩
    {0xF1, 0xFC},  // Ⅰ..Ⅻ
}};

// Row 0xA6 of GBK: capitals from 0xA1, small letters from 0xC1, in the Greek alphabet's order.
constexpr std::array<const char*, 24> kGreekLetters = {"A", "B", "G", "D", "E",  "Z",  "E",  "TH",
                                                       "I", "K", "L", "M", "N",  "X",  "O",  "P",
                                                       "R", "S", "T", "U", "PH", "KH", "PS", "O"};

std::string NumeralText(unsigned char trail)
{
    for (const NumeralRun& run : kNumeralRuns) {
        if (trail >= run.first && trail <= run.last) return std::to_string(trail - run.first + 1);
    }
    return {};
}

std::string GreekText(unsigned char trail)
{
    for (const unsigned char first : {0xA1, 0xC1}) {
        if (trail >= first && trail < first + kGreekLetters.size()) return kGreekLetters[trail - first];
    }
    return "?";
}

void AppendSyllable(std::string& out, unsigned char lead, unsigned char trail, int flags)
{
    const int number = PinyinCodeTable[lead - kPinyinFirstLead][trail - kPinyinFirstTrail];
    if (number == 0) {
        if (flags & kPinyinMarkUnread) out += '?';
        return;
    }
    const std::string_view syllable = PinyinSyllables[number];
    out += (flags & kPinyinFullSyllables) ? syllable.substr(0, kSyllableLetters) : syllable.substr(0, 1);
}

// A lead byte opens a double-byte character only when a trail byte follows; 0x40 is the lowest trail.
bool StartsDoubleByte(std::string_view text, std::size_t at)
{
    if (at + 1 >= text.size()) return false;
    const unsigned char lead = text[at], trail = text[at + 1];
    return IsGbkLeadByte(lead) && trail >= kPinyinFirstTrail && trail != 0xFF;
}

// Row 0xA3 holds full-width ASCII from 0xA1 ('!') to 0xFE ('~').
constexpr unsigned char kFullWidthFirst = 0xA1;
constexpr unsigned char kFullWidthToAscii = 0x80;

enum class FullWidthRow { Dropped, AsAscii };

std::string Convert(std::string_view text, int flags, FullWidthRow fullWidth)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = text[at];
        if (!StartsDoubleByte(text, at)) {
            out += static_cast<char>(lead >= 'a' && lead <= 'z' ? lead - 'a' + 'A' : lead);
            ++at;
            continue;
        }
        const unsigned char trail = text[at + 1];
        at += 2;
        if (lead == 0xA2) {
            if (trail > 0xA0)
                out += NumeralText(trail);
            else if (flags & kPinyinMarkUnread)
                out += '?';
        } else if (lead == 0xA6) {
            out += GreekText(trail);
        } else if (lead == 0xA3) {
            if (fullWidth == FullWidthRow::Dropped) continue;
            // Below 0xA1 the row holds no character: the difference would be a control byte or NUL.
            if (trail >= kFullWidthFirst)
                out += static_cast<char>(trail - kFullWidthToAscii);
            else if (flags & kPinyinMarkUnread)
                out += '?';
        } else {
            AppendSyllable(out, lead, trail, flags);
        }
    }
    return out;
}

}  // namespace

std::string ConvertToPinyin(std::string_view text, int flags)
{
    if (flags < 0) return {};
    return Convert(text, flags, FullWidthRow::Dropped);
}

std::string ConvertToPinyinForPlugins(std::string_view text, int flags)
{
    const bool anyDoubleByte =
        std::any_of(text.begin(), text.end(), [](char c) { return IsGbkLeadByte(static_cast<unsigned char>(c)); });
    if (!anyDoubleByte) return std::string(text);
    return Convert(text, flags, FullWidthRow::AsAscii);
}
