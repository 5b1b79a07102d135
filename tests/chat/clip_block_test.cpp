/*
 * Pins down the byte layout of a clip block and what its decoder makes of long, unterminated and
 * cut-off input. A block is a text length, the text, an item count, then an id, a size and the
 * data of each item, all numbers in four bytes. The tests build these bytes by hand, so encoder
 * and decoder are held to the layout and not merely to each other.
 */
#include "chat/clip_block.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Low byte first: 0x1234 becomes 34 12 00 00.
std::string Number(DWORD value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

}  // namespace

TEST(ClipBlock, EncodesTheLayoutAndReadsItBack)
{
    const ClipBlock block{"ab/:)/~#>00001234<B~", {{0x1234, "DIB"}, {0x99, ""}}};
    const std::string bytes = EncodeClipBlock(block);
    // 21 is the 20 characters plus the NUL. An empty item still takes its id and a zero size.
    EXPECT_EQ(bytes, Number(21) + "ab/:)/~#>00001234<B~" + std::string(1, '\0') + Number(2) + Number(0x1234) +
                         Number(3) + "DIB" + Number(0x99) + Number(0));
    ClipBlock read;
    ASSERT_TRUE(DecodeClipBlock(bytes + "padding", read));
    EXPECT_EQ(read.text, block.text);
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[0].id, 0x1234u);
    EXPECT_EQ(read.items[0].dib, "DIB");
    EXPECT_TRUE(read.items[1].dib.empty());
}

TEST(ClipBlock, ALongTextIsSkippedButItsItemsAreRead)
{
    const std::string text(7000, 'x');
    ClipBlock read;
    // The items are found only if the decoder steps over all 7000 bytes of the text it drops.
    ASSERT_TRUE(DecodeClipBlock(Number(7000) + text + Number(1) + Number(5) + Number(1) + "z", read));
    EXPECT_TRUE(read.text.empty());
    ASSERT_EQ(read.items.size(), 1u);
    EXPECT_EQ(read.items[0].dib, "z");

    // A text without its NUL ends at the length given.
    ASSERT_TRUE(DecodeClipBlock(Number(2) + "hi" + Number(0), read));
    EXPECT_EQ(read.text, "hi");
}

TEST(ClipBlock, AHostileBlockIsRefusedWhole)
{
    const std::string cases[] = {
        "",
        Number(100) + "short",                                            // text runs past the end
        Number(1) + std::string(1, '\0'),                                 // no count
        Number(1) + std::string(1, '\0') + Number(0xFFFFFFFF),            // count beyond any message
        Number(1) + std::string(1, '\0') + Number(2) + Number(7) + Number(0),  // second item missing
        Number(1) + std::string(1, '\0') + Number(1) + Number(7) + Number(10) + "abc",  // size past the end
        Number(1) + std::string(1, '\0') + Number(1) + Number(7) + Number(0xFFFFFFF0),
    };
    for (const std::string& bytes : cases) {
        // Filled beforehand, so a decoder that writes before it has checked the whole block shows
        // up here.
        ClipBlock read{"kept", {{1, "x"}}};
        EXPECT_FALSE(DecodeClipBlock(bytes, read)) << bytes.size();
        EXPECT_EQ(read.text, "kept");
        EXPECT_EQ(read.items.size(), 1u);
    }
}
