/*
 * Checks, builds and parses the texts of the other-subnet list without touching any window. A
 * range in normal form has " - " between its addresses; validation and range building produce that
 * form, and splitting an entry back into addresses depends on it. Export and import share one
 * header line, by which an import file is recognised.
 */
#include "settingsui/subnet_entries.h"

#include "common/ip_address_text.h"
#include "common/string_helpers.h"

#include <algorithm>

namespace {

bool IsDottedAddress(const std::string& text)
{
    const std::vector<std::string> pieces = SplitString(text, ".", true, true);
    // A dot at the end is refused separately, so "10.0.0.1." fails whatever pieces the split
    // gives.
    if (pieces.size() != 4 || text.empty() || text.back() == '.') return false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        // Has to come before std::stoi, which throws on text without digits and on numbers too
        // large for an int.
        if (piece.size() > 3 || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const int value = piece.empty() ? 0 : std::stoi(piece);
        if (value > 255 || (i == 0 && value == 0)) return false;
    }
    return true;
}

}  // namespace

bool ValidateIpEntry(const std::string& entry, std::string* normalised)
{
    if (entry.find('-') == std::string::npos) {
        if (!IsDottedAddress(entry)) return false;
        *normalised = entry;
        return true;
    }
    const std::vector<std::string> sides = SplitString(entry, "-", true, true);
    if (sides.size() != 2 || entry.back() == '-' || !IsDottedAddress(sides[0]) || !IsDottedAddress(sides[1]))
        return false;
    *normalised = sides[0] + " - " + sides[1];
    return true;
}

std::optional<std::string> RangeEntry(DWORD from, DWORD to, std::vector<std::string>* blockers)
{
    if (from == 0 || to == 0) return std::nullopt;
    if (to < from) std::swap(from, to);
    const std::string low = FormatIpAddress(from), high = FormatIpAddress(to);
    const std::string range = low + " - " + high;
    *blockers = {low, range};
    return from == to ? low : range;
}

std::pair<DWORD, DWORD> AddressesOfEntry(const std::string& entry)
{
    const std::string trimmed(TrimWhiteSpace(entry));
    const std::size_t dash = trimmed.find(" - ");
    if (dash == std::string::npos) {
        const DWORD address = ParseIpAddress(trimmed.c_str());
        return {address, address};
    }
    return {ParseIpAddress(trimmed.substr(0, dash).c_str()), ParseIpAddress(trimmed.substr(dash + 3).c_str())};
}

std::string SubnetExportText(const std::vector<std::string>& entries)
{
    std::string text = std::string(kSubnetFileHeader) + "\r\r\n";
    for (const std::string& entry : entries)
        text += entry + "\r\r\n";
    return text;
}

std::optional<std::vector<std::string>> SubnetImportEntries(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits at line feeds only; carriage returns stay on the line until the trims below. A last
    // line without a line feed is still taken.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (lines.empty() || TrimRightWhiteSpace(lines.front()) != kSubnetFileHeader) return std::nullopt;
    std::vector<std::string> entries;
    // Invalid lines are skipped silently, so a file with just the header gives an empty list
    // rather than nothing.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string normal;
        if (ValidateIpEntry(std::string(TrimWhiteSpace(lines[i])), &normal)) entries.push_back(normal);
    }
    return entries;
}

std::string IpMsgImportQuestion(const std::vector<std::string>& found)
{
    std::string question =
        "共发现 " + std::to_string(found.size()) + " 个网段好友IP数据,您是否确定要导入?\r\n数据为:\r\n";
    for (std::size_t i = 0; i < found.size() && i < 5; ++i)
        question += found[i] + "\r\n";
    if (found.size() >= 5) question += "...\r\n";
    return question;
}
