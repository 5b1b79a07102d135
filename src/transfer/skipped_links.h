#pragma once
// The links of a served folder that were not followed, and the line that tells the sender of them.
// The record stays small however many there are: a count and the first names.
#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t kSkippedNamesShown = 3;

struct SkippedLinks {
    std::size_t count = 0;
    std::vector<std::string> firstNames;  // below the served folder, "sub/name"

    void Add(const std::string& name);
};

// "文件夹 %s 中的 %d 个链接指向文件夹以外或无效，未发送：%s" with the first names; empty when none was skipped.
std::string SkippedLinksNotice(const std::string& folder, const SkippedLinks& skipped);
