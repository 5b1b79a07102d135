/*
 * Turns an announcement page into findings: a newer-version flag with address and change list,
 * messages dated today, and links whose time window is open. RunUpgradeCheck saves the first
 * usable page, and ParseUpgradeLines walks the saved lines once, forward only: header line,
 * address line, then stretches opened by date lines. A date line decides what the lines below it
 * count as, so their order on the page matters.
 */
#include "mainwnd/upgrade_check.h"

#include "common/date_time_text.h"
#include "common/string_helpers.h"
#include "mainwnd/robot_internet.h"
#include "mainwnd/web_notice.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

#include <cstdlib>
#include <ctime>

namespace {

constexpr const char* kHeader = "------------Upgrade Infomation------------";
constexpr const char* kAddressTag = "[Upgrade URL]";
constexpr const char* kDateTag = "[datetime:";
constexpr const char* kTodaySection = "2007-04-02 22:28:08";
constexpr const char* kLinksSection = "2008-08-08 08:08:08";
constexpr const char* kTodaySeparator = "|#*#|";
constexpr const char* kLinkSeparator = "|#^#|";

// A line of spaces is not ignored: while changes are being collected it gets a number like the
// others.
bool IsIgnoredLine(const std::string& line)
{
    return line.empty() || line == "\r" || line == "\r\n" || line == "\n";
}

// out is written only on success, so the result must be tested before out is used.
bool ParseStrictDateTime(const std::string& text, DateTime& out)
{
    const std::string trimmed(TrimWhiteSpace(text));
    if (!IsValidDateTimeText(trimmed)) return false;
    out = ParseDateTimeText(trimmed);
    return true;
}

bool IsToday(const std::string& field, const DateTime& now)
{
    const std::string trimmed(TrimWhiteSpace(field));
    if (!IsValidDateText(trimmed)) return false;
    const DateTime date = ParseDateTimeText(trimmed.substr(0, trimmed.find(' ')));
    return date.year == now.year && date.month == now.month && date.day == now.day;
}

void TakeLink(const std::string& line, const DateTime& now, const std::string* visited, UpgradeFindings& found)
{
    const std::vector<std::string> piece = SplitString(line, kLinkSeparator, true, true);
    // The pieces by position are id, start, end, caption and address; a shorter line is dropped
    // whole.
    if (piece.size() < 5) return;
    DateTime start, end;
    if (!ParseStrictDateTime(piece[1], start) || !ParseStrictDateTime(piece[2], end)) return;
    // Both ends belong to the window: a link is still taken when now equals start or end.
    if (now < start || end < now) return;
    const DWORD id = static_cast<DWORD>(std::strtoul(piece[0].c_str(), nullptr, 10));
    if (visited != nullptr && visited->find(std::to_string(static_cast<int>(id)) + "|") != std::string::npos) return;
    found.links.push_back({id, piece[3], piece[4]});
}

}  // namespace

UpgradeFindings ParseUpgradeLines(const std::vector<std::string>& lines, const DateTime& programTime,
                                  const DateTime& now, const std::string* visitedLinks)
{
    UpgradeFindings found;
    std::size_t at = 0;
    while (at < lines.size() && std::string(TrimWhiteSpace(lines[at])) != kHeader) ++at;
    // Without the header or the address line the findings stay empty, even if dated blocks follow.
    if (at == lines.size()) return {};
    ++at;
    while (at < lines.size() && std::string(TrimWhiteSpace(lines[at])).find(kAddressTag) == std::string::npos) ++at;
    if (at == lines.size()) return {};
    found.address = ReplaceAll(TrimWhiteSpace(lines[at]), kAddressTag, "");
    ++at;

    // Once a date clears collecting it is not set again, so newer versions must stand first. For a
    // program of 2020-05-01, a block of 2020-06-01 is collected, one of 2020-04-01 ends the
    // collecting, and a block of 2020-07-01 below that is passed over. Lines before the first date
    // are numbered too, so changes can be filled while newer is false.
    bool collecting = true, todaySection = false, linksSection = false;
    int counter = 0;
    for (; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (line.find(kDateTag) != std::string::npos) {
            const std::string rest = ReplaceAll(ReplaceAll(line, kDateTag, ""), "]", "");
            DateTime stamp;
            // A date that cannot be read is not taken as newer.
            if (!ParseStrictDateTime(rest, stamp) || stamp < programTime)
                collecting = false;
            else if (collecting)
                found.newer = true;
            const std::string stampText(TrimWhiteSpace(rest));
            // A prefix test on the text, independent of the date parse above, so words after the
            // stamp do not matter. Other dates leave the open section as it is.
            if (stampText.rfind(kTodaySection, 0) == 0) {
                linksSection = false;
                todaySection = true;
            } else if (stampText.rfind(kLinksSection, 0) == 0) {
                todaySection = false;
                linksSection = true;
            }
        } else if (IsIgnoredLine(line)) {
        } else if (collecting) {
            // The number runs on across date lines: two blocks of two changes are numbered 1 to 4.
            found.changes += std::to_string(++counter) + "、" + line + "\r\n";
        } else if (todaySection) {
            if (line.find(kTodaySeparator) == std::string::npos) continue;
            const std::vector<std::string> piece = SplitString(line, kTodaySeparator, true, true);
            if (piece.size() >= 5 && IsToday(piece[0], now)) found.todayMessages.push_back(line);
        } else if (linksSection && line.find(kLinkSeparator) != std::string::npos) {
            TakeLink(line, now, visitedLinks, found);
        }
    }
    return found;
}

DateTime ProgramFileTime(const std::string& programPath)
{
    FileFindData info;
    if (!ReadFileInfo(programPath, info)) return {1899, 12, 30, 0, 0, 0};
    const std::time_t seconds = static_cast<std::time_t>(info.lastWriteTime);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

UpgradeFindings RunUpgradeCheck(const std::vector<std::string>& addresses, const DateTime& programTime,
                                const DateTime& now, const std::string* visitedLinks, const std::atomic<bool>* cancel)
{
    CRobotInternet client;
    client.cancel = cancel;
    const std::string text = TempFilePath("tovik_Upgrade.txt");
    bool written = false;
    for (const std::string& address : addresses) {
        if (TrimWhiteSpace(address).empty()) continue;
        std::string block;
        // The download joins the page's lines without separators, so the line ends the walk needs
        // come from paragraph and break tags, which keepBreaks = true turns into "\r\n". No
        // background is given, so nothing is recoloured.
        written = DownloadNoticeBlock(client, address, "tovik_Upgrade.html", block) &&
                  SaveNoticeHtml(text, block, true, std::nullopt);
        if (written) break;
    }
    if (!written) return {};
    return ParseUpgradeLines(ReadTextLines(text), programTime, now, visitedLinks);
}
