/*
 * Keeps a running count of skipped links and turns it, with the few names stored, into one line of
 * notice text.
 */
#include "transfer/skipped_links.h"

void SkippedLinks::Add(const std::string& name)
{
    ++count;
    if (firstNames.size() < kSkippedNamesShown) firstNames.push_back(name);
}

std::string SkippedLinksNotice(const std::string& folder, const SkippedLinks& skipped)
{
    if (skipped.count == 0) return {};
    std::string names;
    for (const std::string& name : skipped.firstNames)
        names += (names.empty() ? "" : "、") + name;
    // With 5 links skipped, 3 names are listed and " 等" stands for the other 2.
    if (skipped.count > skipped.firstNames.size()) names += " 等";
    return "文件夹 " + folder + " 中的 " + std::to_string(skipped.count) + " 个链接指向文件夹以外或无效，未发送：" +
           names;
}
