/*
 * These tests compare whole output strings of the size and progress formatters, so a changed unit,
 * blank or rounding rule shows at once. SizeText formats into a local buffer for the table of
 * cases; the remaining tests call the formatters on their own buffers to check cutting, units and
 * zero divisors.
 */
#include "common/size_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string SizeText(std::int64_t size, int options)
{
    char text[32];
    const int length = FormatSizeText(text, sizeof text, size, options);
    // The returned length leaves out the terminating NUL.
    EXPECT_EQ(length, static_cast<int>(std::string(text).size()));
    return text;
}

}  // namespace

TEST(FormatSizeText, BytesBelowAKilobyteKilobytesRoundUpMegabytesShowTenths)
{
    struct Case {
        std::int64_t size;
        int options;
        const char* expected;
    };
    // Kilobytes round up, so 1025 bytes give 2KB, but tenths of a megabyte are cut, so INT64_MAX
    // ends in .9. Negative sizes print in kilobytes and go toward zero: -3000000 / 1024 is about
    // -2929.7 and prints -2929.
    const Case cases[] = {
        {0, 0, "0B"},
        {16, 0, "16B"},
        {16, kSizeBlankBeforeUnit, "16 B"},
        {1023, 0, "1023B"},
        {1024, 0, "1KB"},
        {1025, 0, "2KB"},
        {1048575, 0, "1024KB"},
        {1048576, 0, "1.0MB"},
        {1572864, 0, "1.5MB"},
        {1572864, kSizeWholeMegabytes, "1MB"},
        {1572864, kSizeBlankBeforeUnit, "1.5 MB"},
        {1025, kSizeBlankBeforeUnit, "2 KB"},
        {1572864, kSizeBlankBeforeUnit | kSizeWholeMegabytes, "1 MB"},
        {-1, 0, "0KB"},
        {-2048, 0, "-2KB"},
        {-3000000, 0, "-2929KB"},
        {INT64_MAX, 0, "8796093022207.9MB"},  // no overflow in the tenths
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeText(c.size, c.options), c.expected) << c.size;
}

TEST(FormatSizeText, CutsToTheBuffer)
{
    char text[4] = {'x', 'x', 'x', 'x'};
    // Four bytes hold three characters and the NUL, so "1.5MB" loses its unit.
    EXPECT_EQ(FormatSizeText(text, sizeof text, 1572864, 0), 3);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(FormatSizeText(text, 0, 1572864, 0), 0);
}

TEST(FormatTransferProgress, DoneInTheTotalsUnitThenSpeedAndPercent)
{
    char text[64];
    const int length = FormatTransferProgress(text, sizeof text, 1000, 512 * 1024, 2 * 1048576);
    EXPECT_STREQ(text, "512/2.0MB 512KB/s(25%)");
    EXPECT_EQ(length, 22);

    // No time elapsed counts as 10 ms, an empty total as 1 byte.
    FormatTransferProgress(text, sizeof text, 0, 1024, 0);
    // 1024 bytes in 10 ms make 102400 bytes a second, or 100KB/s; 1024 of 1 byte is 102400%.
    EXPECT_STREQ(text, "1/0B 100KB/s(102400%)");
}

TEST(FormatFolderTransferProgress, SizeFilesAndSpeed)
{
    char text[64];
    FormatFolderTransferProgress(text, sizeof text, 2000, 3 * 1048576, 7);
    EXPECT_STREQ(text, "3.0MB/7文件(1.5MB/s)");
    FormatFolderTransferProgress(text, sizeof text, 0, 1024, 1);  // no time elapsed counts as 1 ms
    EXPECT_STREQ(text, "1KB/1文件(1000KB/s)");
}
