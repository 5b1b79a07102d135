// Skin packs: what an export carries and what an import takes, with and without the tree's picture,
// with elements missing, and from files that are not packs.
#include "common/settings.h"
#include "common/string_helpers.h"
#include "platform/file_system.h"
#include "settingsui/skin_pack.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One settings object exports and the other imports, as two installations would. Both start from
// the defaults and not from the store, and the importing side gets its own work folder because the
// picture of a pack is written below it.
class SkinPackTest : public ::testing::Test {
protected:
    SkinPackTest()
    {
        here.ResetToDefaults();
        there.ResetToDefaults();
        CopyStringN(there.SYSWORKDIR_STR, (folder + "/there").c_str(), static_cast<int>(sizeof there.SYSWORKDIR_STR));
        std::filesystem::create_directories(folder + "/there");
    }
    // Sets the tree to a picture of its own: style 1, the built-in picture switched off, and a
    // path to a file holding the given bytes. This is the state in which an export carries the
    // picture along.
    void UsePicture(const std::string& bytes)
    {
        const std::string picture = folder + "/tree.bmp";
        ASSERT_TRUE(WriteFileAtomically(picture, bytes));
        CopyStringN(here.TreeBmpPath, picture.c_str(), static_cast<int>(sizeof here.TreeBmpPath));
        here.TreeBkStyle = 1;
        here.TreeDefaultPic = 0;
    }

    std::string folder = FreshTestFolder();
    CSettings here{0, 0};
    CSettings there{0, 0};
};

TEST_F(SkinPackTest, APackCarriesColoursTransparencyAndTheTreesOwnPictureToAnotherInstallation)
{
    here.MainBarLeftTopColor = 0x00FAE8FF;
    // As a signed 32-bit number this is -2147483648 + 1, the -2147483647 looked for in the pack
    // below.
    here.ChatWndEdgeClr = 0x80000001;  // the top bit: written as a negative number
    here.TreeNickClr = 0x123456;
    here.MainOpacity = 20;
    here.MsgOpacity = 35;
    // The length is given because the third byte is zero; built from the bare literal, the string
    // would end after "BM". The 12 bytes also show that the picture survives the text form
    // unharmed.
    UsePicture(std::string("BM\x00\xff picture", 12));
    const std::string pack = BuildSkinPackText(here);
    EXPECT_NE(pack.find("<?xml version=\"1.0\" encoding=\"gb2312\" ?>"), std::string::npos);
    EXPECT_NE(pack.find("<ChatWndEdgeClr>-2147483647</ChatWndEdgeClr>"), std::string::npos);

    const SkinPackImport imported = ReadSkinPackText(there, pack);
    ASSERT_TRUE(imported.read);
    // The import reports the transparency that was in force before it, here the default 0,
    // although MainOpacity itself is already 20 by now.
    EXPECT_EQ(imported.opacityBefore[0], 0);
    EXPECT_EQ(there.MainBarLeftTopColor, 0x00FAE8FFu);
    EXPECT_EQ(there.ChatWndEdgeClr, 0x80000001u);
    EXPECT_EQ(there.TreeNickClr, 0x123456u);
    EXPECT_EQ(there.MainOpacity, 20);
    EXPECT_EQ(there.MsgOpacity, 35);
    EXPECT_EQ(there.TreeBkStyle, 1);
    EXPECT_EQ(there.TreeDefaultPic, 0);
    const std::string written(there.TreeBmpPath);
    // A result of 0 from rfind with start 0 means the path begins with this text. The rest of the
    // file name is left open.
    EXPECT_EQ(written.rfind(folder + "/there/tovik/skin/skin", 0), 0u) << written;
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(written, bytes));
    EXPECT_EQ(bytes, std::string("BM\x00\xff picture", 12));
}

TEST_F(SkinPackTest, WithoutItsOwnPictureAPackKeepsThePathAndAPictureThatCannotBeWrittenFallsBack)
{
    // A path that no import would produce, so it is plain afterwards whether the field was
    // touched.
    CopyStringN(there.TreeBmpPath, "/kept/path.bmp", static_cast<int>(sizeof there.TreeBmpPath));
    here.TreeBkStyle = 1;
    here.TreeDefaultPic = 1;
    const std::string builtIn = BuildSkinPackText(here);
    EXPECT_EQ(builtIn.find("<TreeBmpPath>"), std::string::npos);
    ASSERT_TRUE(ReadSkinPackText(there, builtIn).read);
    EXPECT_EQ(std::string(there.TreeBmpPath), "/kept/path.bmp");

    // The data folder is a file, so the skin folder cannot be made: the built-in picture is shown.
    UsePicture("BM");
    const std::string own = BuildSkinPackText(here);
    ASSERT_TRUE(WriteFileAtomically(folder + "/blocked", "x"));
    CopyStringN(there.SYSWORKDIR_STR, (folder + "/blocked").c_str(), static_cast<int>(sizeof there.SYSWORKDIR_STR));
    // A picture that cannot be written does not fail the import: it still counts as read, and only
    // the choice of picture falls back.
    ASSERT_TRUE(ReadSkinPackText(there, own).read);
    EXPECT_EQ(there.TreeDefaultPic, 1);
    EXPECT_EQ(std::string(there.TreeBmpPath), "/kept/path.bmp");
}

TEST_F(SkinPackTest, MissingElementsKeepTheirValuesAndOtherFilesChangeNothing)
{
    there.ChatFontColor = 0x111111;
    there.TreeBkStyle = 3;
    // Four elements are present, two of them out of range: 100 is above the upper limit of 80 and
    // -5 is below 0. The chat font colour and the tree's background style are absent.
    const std::string pack =
        "<?xml version=\"1.0\" encoding=\"gb2312\" ?><TovikSkin><ChatBkColor1>255</ChatBkColor1>"
        "<TreeNickClr>7</TreeNickClr><MainOpacity>100</MainOpacity><ChatOpacity>-5</ChatOpacity></TovikSkin>";
    ASSERT_TRUE(ReadSkinPackText(there, pack).read);
    EXPECT_EQ(there.ChatBkColor1, 255u);
    EXPECT_EQ(there.ChatFontColor, 0x111111u);
    EXPECT_EQ(there.TreeNickClr, 7u);
    EXPECT_EQ(there.TreeBkStyle, 3);
    // Transparency stays within what the dialog allows, so no window can vanish.
    EXPECT_EQ(there.MainOpacity, 80);
    EXPECT_EQ(there.ChatOpacity, 0);

    // An empty text, one that is no XML, and well-formed XML under the wrong root. The last holds
    // a ChatBkColor1 of 1, so the 255 from before shows that nothing was taken from it.
    for (const std::string other : {"", "not xml at all", "<memoNickNames><ChatBkColor1>1</ChatBkColor1></memoNickNames>"}) {
        EXPECT_FALSE(ReadSkinPackText(there, other).read) << other;
        EXPECT_EQ(there.ChatBkColor1, 255u) << other;
    }
}

}  // namespace
