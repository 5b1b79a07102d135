/*
 * Tests the memo records that hold a buddy's name and information under a 12-character key. Rows
 * read from the settings are exported to an XML document and imported again, with the user's own
 * key passed to both sides so that its record is skipped. Import only adds: a refused element
 * leaves the rest alone, while a document that cannot be read as a whole changes nothing. The last
 * test covers the text forms of information fields and keys.
 */
#include "mainwnd/memo_records.h"

#include "common/settings.h"

#include <gtest/gtest.h>

namespace {

constexpr char kOwn[] = "0011223344FF";

class MemoRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second name holds quotes, angle brackets and an ampersand, which the export must
        // escape for the XML to survive the round trip. The third record is the user's own.
        settings.memoNickNames = {{"001A2B3C4D5E", "王老师"}, {"M12345678ABC", "李\"四\"<>&"}, {kOwn, "我"}};
        settings.memoUsesInfos = {{"001A2B3C4D5E", "#~$##~$##~$#wang@example.org#~$##~$##~$#"}};
    }

    std::string Document(const std::string& elements)
    {
        return "<?xml version=\"1.0\" encoding=\"gb2312\" ?><memoNickNames>" + elements + "</memoNickNames>";
    }

    CSettings settings;
};

TEST_F(MemoRecords, ExportThenImportChangesNothingAndLeavesTheOwnRecordOut)
{
    const std::string exported = ExportMemoDocument(ReadMemoRows(settings), kOwn);
    EXPECT_EQ(exported.find(kOwn), std::string::npos);
    const auto names = settings.memoNickNames;
    const auto infos = settings.memoUsesInfos;
    // All exported keys are still present here, so an import that overwrote or duplicated a record
    // would show up as a difference.
    ASSERT_TRUE(ImportMemoDocument(settings, exported, kOwn));
    EXPECT_EQ(settings.memoNickNames, names);
    EXPECT_EQ(settings.memoUsesInfos, infos);

    // Into empty maps the same file brings everything back but the own record.
    CSettings fresh;
    ASSERT_TRUE(ImportMemoDocument(fresh, exported, kOwn));
    auto expected = names;
    expected.erase(kOwn);
    EXPECT_EQ(fresh.memoNickNames, expected);
    EXPECT_EQ(fresh.memoUsesInfos, infos);
}

TEST_F(MemoRecords, ImportTakesOnlyElementsWithinTheirBounds)
{
    // The two sides of the name limit: 49 bytes are taken, 50 are refused.
    const std::string name49(49, 'n'), name50(50, 'n');
    const struct {
        std::string element;
        bool added;
    } cases[] = {
        {"<UserName MAC=\"AABBCCDDEEF1\" NickName=\"甲\"/>", true},
        {"<UserName MAC=\"AABBCCDDEEF\" NickName=\"乙\"/>", false},    // 11 characters
        {"<UserName MAC=\"AABBCCDDEEF12\" NickName=\"丙\"/>", false},  // 13 characters
        {"<UserName MAC=\"AABBCCDDEEF2\" NickName=\"" + name49 + "\"/>", true},
        {"<UserName MAC=\"AABBCCDDEEF3\" NickName=\"" + name50 + "\"/>", false},
        {"<UserName MAC=\"AABBCCDDEEF4\" NickName=\"\"/>", false},
        {"<UserName MAC=\"AABB CCDDEE5\" NickName=\"丁\"/>", false},  // not a key
        {"<UserName MAC=\"AABBCCDDEEF6\" NickName=\"戊\" Others=\"" + std::string(201, 'x') + "\"/>", false},
        {"<UserName MAC=\"AABBCCDDEEF7\" NickName=\"己\" Email=\"a#~$#b\"/>", false},  // would split anew
        {"<UserName MAC=\"" + std::string(kOwn) + "\" NickName=\"庚\"/>", false},
        {"<UserName MAC=\"001A2B3C4D5E\" NickName=\"辛\"/>", false},  // never overwrites
    };
    // Each case starts from the same three records, so the size afterwards is 4 when the element
    // is added and 3 when it is not. The import still returns true for a refused element, since
    // the document itself is sound.
    for (const auto& test : cases) {
        CSettings fresh;
        fresh.memoNickNames = settings.memoNickNames;
        ASSERT_TRUE(ImportMemoDocument(fresh, Document(test.element), kOwn)) << test.element;
        EXPECT_EQ(fresh.memoNickNames.size(), settings.memoNickNames.size() + (test.added ? 1 : 0))
            << test.element;
        EXPECT_EQ(fresh.memoNickNames.at(kOwn), "我");
        EXPECT_EQ(fresh.memoNickNames.at("001A2B3C4D5E"), "王老师");
    }
}

TEST_F(MemoRecords, ADamagedOrForeignFileChangesNothing)
{
    const auto names = settings.memoNickNames;
    // The first text breaks off after a complete, valid element, so that element must not be added
    // either. The second is well-formed but has another root element, and the third is empty.
    for (const std::string& text :
         {Document("<UserName MAC=\"AABBCCDDEEF1\" NickName=\"甲\"/><UserName MAC="),
          std::string(
              "<?xml version=\"1.0\"?><other><UserName MAC=\"AABBCCDDEEF1\" NickName=\"甲\"/></other>"),
          std::string()}) {
        EXPECT_FALSE(ImportMemoDocument(settings, text, kOwn)) << text;
        EXPECT_EQ(settings.memoNickNames, names);
    }
}

TEST_F(MemoRecords, InformationFieldsAndKeysAsTheDialogsShowThem)
{
    MemoInfoFields onlyMail;
    onlyMail[3] = "a@b.c";
    // The separator "#~$#" keeps the empty fields in place: index 3 has three separators before
    // it.
    EXPECT_EQ(JoinMemoInfo(onlyMail), "#~$##~$##~$#a@b.c#~$##~$##~$#");
    // Splitting trims blanks around a field, so " 1 " comes back as "1".
    EXPECT_EQ(SplitMemoInfo(" 1 #~$##~$##~$#a@b.c#~$#")[0], "1");
    EXPECT_EQ(SplitMemoInfo("#~$##~$##~$#a@b.c#~$#")[3], "a@b.c");
    // Fields holding nothing but blanks do not count as content.
    EXPECT_FALSE(MemoInfoHasContent("#~$# #~$##~$#  #~$#"));
    EXPECT_TRUE(MemoInfoHasContent("#~$#x#~$#"));
    // A 12-character key is shown in pairs joined by dashes; a key of another length, such as
    // "ABC", stays as it is.
    EXPECT_EQ(DisplayedMemoKey("001A2B3C4D5E"), "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(DisplayedMemoKey("ABC"), "ABC");
    // "M", the eight hex digits of the first number and the first three of the second make 1 + 8 +
    // 3 = 12 characters, the length import demands; the "DEF01" of 0xabcdef01 is dropped.
    EXPECT_EQ(HandMadeMemoKey(0x1a2b3c4d, 0xabcdef01), "M1A2B3C4DABC");
}

}  // namespace
