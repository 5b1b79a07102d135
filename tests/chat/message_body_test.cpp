/*
 * Checks how message text is cut into plain runs, face codes and picture tags, and how picture
 * tags and one-line gists are made. Matching at one position is tested against both the animated
 * and the still table, then splitting of whole texts. Output arguments start with stale content,
 * so a function that fails to reset them is caught.
 */
#include "chat/message_body.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Runs = std::vector<BodyRun>;
constexpr BodyRunKind kCode = BodyRunKind::Code;
constexpr BodyRunKind kPlain = BodyRunKind::Plain;

}  // namespace

TEST(FaceCodes, TablesAreFullAndOnlyTwentyEightCodesResolveToAStillFace)
{
    std::set<std::string_view> animated(AnimatedFaceCodes.begin(), AnimatedFaceCodes.end());
    EXPECT_EQ(animated.size(), 99u);
    int stillOnly = 0;
    for (int i = 0; i < kFaceCodeCount; ++i) {
        ASSERT_TRUE(AnimatedFaceCodes[i].starts_with("/")) << i;
        ASSERT_TRUE(StillFaceCodes[i].starts_with("/")) << i;
        std::string tag;
        // Counts built-in faces whose still code matches nothing in the animated table. The next
        // test shows such a code: "/:cat" gives -1 in the animated table but 50 in the still one.
        if (i < kBuiltInFaceCount && MatchBodyCode(StillFaceCodes[i], AnimatedFaceCodes, tag) < 0) ++stillOnly;
    }
    EXPECT_EQ(stillOnly, 28);
    EXPECT_EQ(AnimatedFaceCodes[kMissingCode], "/<NF>");
    EXPECT_EQ(StillFaceCodes[kReceivingCode], "/<RB>");
}

TEST(MessageBody, MatchBodyCode)
{
    // A code matches as a prefix, so "/:Pizza" finds "/:P" at 12. The index belongs to the table
    // searched: "/:shake" is 47 in one and 43 in the other.
    struct Case {
        std::string at;
        bool stillTable;
        int index;
        std::string tag;
    } const cases[] = {
        {"/:Pizza", false, 12, ""},
        {"/:shake", false, 47, ""},
        {"/:shake", true, 43, ""},
        {"/:cat", false, -1, ""},
        {"/:cat and more", true, 50, ""},
        {"/:", false, -1, ""},
        {"/~#>00001234<B~tail", false, kPictureTagMatch, "/~#>00001234<B~"},
        {"/~#>00001234<G~", true, kPictureTagMatch, "/~#>00001234<G~"},
        {"/~#>0000123<B~", false, -1, ""},  // 14 characters: no tag, and no face either
        {"/<NF>", false, kMissingCode, ""},
        {"x:)", false, 0, ""},  // the leading character is never compared
    };
    for (const Case& c : cases) {
        std::string tag = "stale";
        EXPECT_EQ(MatchBodyCode(c.at, c.stillTable ? StillFaceCodes : AnimatedFaceCodes, tag), c.index) << c.at;
        EXPECT_EQ(tag, c.tag) << c.at;
    }
}

TEST(MessageBody, SplitTaggedText)
{
    // Still-only codes do not split text, so "x/:caty" stays one plain run. A picture tag goes by
    // its shape and length: "zzzzzzzz" passes as an id, while four digits are too few.
    struct Case {
        std::string text;
        Runs runs;
        BOOL anyPlain;
    } const cases[] = {
        {"/:Pizza", {{"/:P", kCode}, {"izza", kPlain}}, TRUE},
        {"/:)/:(", {{"/:)", kCode}, {"/:(", kCode}}, FALSE},
        {"a/b", {{"a/b", kPlain}}, TRUE},
        {"", {}, FALSE},
        {"x/:caty", {{"x/:caty", kPlain}}, TRUE},
        {"ab/:)/~#>00001234<B~c", {{"ab", kPlain}, {"/:)", kCode}, {"/~#>00001234<B~", kCode}, {"c", kPlain}}, TRUE},
        {"/~#>zzzzzzzz<B~", {{"/~#>zzzzzzzz<B~", kCode}}, FALSE},
        {"hi /~#>1234<B~", {{"hi /~#>1234<B~", kPlain}}, TRUE},
        {"中文/:D中", {{"中文", kPlain}, {"/:D", kCode}, {"中", kPlain}}, TRUE},
    };
    for (const Case& c : cases) {
        Runs runs{{"stale", kPlain}};
        EXPECT_EQ(SplitTaggedText(c.text, runs), c.anyPlain) << c.text;
        EXPECT_EQ(runs, c.runs) << c.text;
    }
}

TEST(MessageBody, PictureTags)
{
    EXPECT_EQ(MakePictureTag(0x1234, false), "/~#>00001234<B~");
    EXPECT_EQ(MakePictureTag(0xF000, true), "/~#>0000f000<G~");
    EXPECT_EQ(PictureTagId("/~#>ABCDEF01<G~"), 0xABCDEF01u);
    EXPECT_EQ(PictureTagId("/~#>zzzzzzzz<B~"), 0u);
    // Reading stops at the first character that is not a hex digit, so "12zz5678" gives 0x12.
    EXPECT_EQ(PictureTagId("/~#>12zz5678<B~"), 0x12u);
    EXPECT_TRUE(IsAnimatedPictureTag("/~#>00000001<G~"));
    EXPECT_FALSE(IsAnimatedPictureTag("/~#>00000001<B~"));
    EXPECT_FALSE(IsPictureTag("/~#>00000001<X~"));
}

TEST(MessageBody, MessageGistNamesAMessageInOneShortLine)
{
    const std::string picture = MakePictureTag(0x64, false);
    const std::string face = std::string(AnimatedFaceCodes[0]);
    // The limit counts bytes and includes the ellipsis. "abc" with three characters and "…" takes
    // 3 + 6 + 2 = 11 bytes; a fourth character would make 13, over the limit of 12.
    struct Case {
        std::string body;
        std::size_t maxBytes;
        std::string gist;
    } const cases[] = {
        {"", 40, ""},
        {picture, 40, "[图片]"},
        {face + "好的" + picture, 40, "[表情]好的[图片]"},
        {"第一行\r\n\r\n  第二行  \r\n", 40, "第一行 第二行"},
        // Cut on a whole character: "…" takes two bytes, so five characters fit in twelve.
        {"一二三四五六七八", 12, "一二三四五…"},
        {"ab一二三四五六七八", 12, "ab一二三四…"},
        {"abc一二三四五六七八", 12, "abc一二三…"},
        {"一二三四五六", 12, "一二三四五六"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageGist(c.body, c.maxBytes), c.gist) << c.body;
}
