// Time of one search as the search box runs it on every keystroke: 5,000 buddies with Chinese
// display names and groups, searched by pinyin, by initials, by address and by a text that matches
// nobody (the whole list is scanned twice, every Chinese field converted to pinyin twice). Prints
// one line per kind of text; a frame at 60 Hz is 16.7 ms.
#include "mainwnd/buddy_search.h"
#include "mainwnd/buddy_record_maker.h"
#include "net/buddy_list.h"

#include "chinese_text.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBuddies = 5000;
constexpr int kRounds = 20;

}  // namespace

int main()
{
    std::mt19937 random(2425);
    CBuddyList list;
    list.EnableIndex(kNameIndex);
    list.EnableIndex(kAddressIndex);
    std::vector<std::unique_ptr<BuddyRecord>> records;
    for (int i = 0; i < kBuddies; ++i) {
        const std::string n = std::to_string(i);
        records.push_back(std::make_unique<BuddyRecord>(MakeBuddy(
            {.name = ChineseText(random, 2 + i % 3), .host = "pc-" + n, .user = "user" + n,
             .ip = "198.18." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1),
             .peerGroup = ChineseText(random, 3)})));
        records.back()->referenceCount = 1;
        list.Add(records.back().get());
    }

    const struct {
        const char* what;
        const char* text;
    } searches[] = {
        {"pinyin syllables", "zhang"},
        {"pinyin initials", "zs"},
        {"address", "198.18.7"},
        {"no match (full scan)", "qqqxz"},
    };
    for (const auto& search : searches) {
        std::size_t found = 0;
        const auto start = Clock::now();
        for (int round = 0; round < kRounds; ++round) found += SearchBuddies(list, search.text).size();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRounds;
        std::printf("buddy search, %d buddies, %-22s: %.2f ms per keystroke (%zu found)\n", kBuddies,
                    search.what, ms, found / kRounds);
    }
    while (list.GetCount() > 0) list.Remove(list.GetAt(0));
}
