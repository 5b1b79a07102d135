/*
 * Turns byte counts and elapsed times into short texts for display. SizeText chooses the unit and
 * does the rounding, SpeedText feeds it bytes per second, and the two progress functions join such
 * pieces into one line. Each public function ends in WriteOutput, which cuts the text to the
 * caller's buffer. There is no shared state.
 */
#include "common/size_text.h"

#include "common/string_helpers.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr std::int64_t kKilobyte = 1024;
constexpr std::int64_t kMegabyte = 1048576;

std::string SizeText(std::int64_t size, int options)
{
    const std::string blank = (options & kSizeBlankBeforeUnit) != 0 ? " " : "";
    // A small file reads as what it is: 16 bytes are no kilobyte.
    if (size >= 0 && size < kKilobyte) return std::to_string(size) + blank + "B";
    if (size < kMegabyte) {
        // 1025 bytes give 1 with a remainder of 1, so 2KB. Just under a megabyte, 1048575 bytes
        // give 1024KB.
        std::int64_t kilobytes = size / kKilobyte;
        if (size % kKilobyte > 0) ++kilobytes;  // rounds up; division already does for negative sizes
        return std::to_string(kilobytes) + blank + "KB";
    }
    const std::string whole = std::to_string(size / kMegabyte);
    if ((options & kSizeWholeMegabytes) != 0) return whole + blank + "MB";
    // The tenths of the remainder alone, so that size * 10 cannot overflow.
    const std::int64_t tenths = size % kMegabyte * 10 / kMegabyte;
    // The decimal is cut, not rounded: 2097151 bytes, one short of 2 MB, read as 1.9MB.
    return whole + "." + std::to_string(tenths) + blank + "MB";
}

// elapsedMs must not be 0; both callers put a small number in its place. Multiplying before
// dividing keeps the fraction of a second.
std::string SpeedText(DWORD elapsedMs, std::int64_t done)
{
    return SizeText(done * 1000 / elapsedMs, 0);
}

// Returns the length actually stored, which is less than the text's when it was cut. A null or
// empty buffer gives 0.
int WriteOutput(char* output, std::size_t outputSize, const std::string& text)
{
    if (output == nullptr || outputSize == 0) return 0;
    CopyStringN(output, text.c_str(), static_cast<int>(std::min<std::size_t>(outputSize, INT_MAX)));
    return static_cast<int>(std::strlen(output));
}

}  // namespace

int FormatSizeText(char* output, std::size_t outputSize, std::int64_t size, int options)
{
    return WriteOutput(output, outputSize, SizeText(size, options));
}

int FormatTransferProgress(char* output, std::size_t outputSize, DWORD elapsedMs, std::int64_t done,
                           std::int64_t total)
{
    std::string text = SizeText(done, 0);
    text.erase(text.find_last_of("0123456789") + 1);  // drops the unit: the total's unit follows
    text += "/" + SizeText(total, 0) + " " + SpeedText(elapsedMs != 0 ? elapsedMs : 10, done);
    // A total of 0 is divided as 1, so an empty file shows 0%.
    text += "/s(" + std::to_string(done * 100 / (total != 0 ? total : 1)) + "%)";
    return WriteOutput(output, outputSize, text);
}

int FormatFolderTransferProgress(char* output, std::size_t outputSize, DWORD elapsedMs, std::int64_t done,
                                 int fileCount)
{
    const std::string text = SizeText(done, 0) + "/" + std::to_string(fileCount) + "文件(" +
                             SpeedText(elapsedMs != 0 ? elapsedMs : 1, done) + "/s)";
    return WriteOutput(output, outputSize, text);
}
