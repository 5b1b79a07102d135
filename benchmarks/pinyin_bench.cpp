// Speed of the pinyin conversion as the buddy search uses it: on every keystroke each Chinese text
// field of every buddy is converted twice (full syllables and initials). Prints one line per figure.
#include "common/pinyin.h"

#include "chinese_text.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBuddies = 5000;
constexpr int kChineseFieldsPerBuddy = 3;  // display name, own group, peer group
constexpr int kRounds = 20;

}  // namespace

int main()
{
    std::mt19937 random(2425);
    std::vector<std::string> fields;
    for (int i = 0; i < kBuddies * kChineseFieldsPerBuddy; ++i)
        fields.push_back(ChineseText(random, 2 + i % 3));

    std::size_t letters = 0;  // keeps the work from being optimised away
    const auto start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        for (const std::string& field : fields) {
            letters += ConvertToPinyin(field, kPinyinFullSyllables | kPinyinDropFullWidth).size();
            letters += ConvertToPinyin(field, kPinyinDropFullWidth).size();
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double conversions = 2.0 * fields.size() * kRounds;
    std::printf("pinyin: %.0f ns per conversion of a 2-4 character name\n", seconds / conversions * 1e9);
    std::printf(
        "pinyin: %.2f ms per keystroke for %d buddies (%d Chinese fields each, converted twice)"
        " [%zu letters]\n",
        seconds / kRounds * 1e3, kBuddies, kChineseFieldsPerBuddy, letters);
}
