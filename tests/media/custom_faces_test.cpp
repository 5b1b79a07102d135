// The custom-face index and the adding and deleting of faces: face.xml read back as written, the page
// arithmetic, names that would leave the folder refused, and each way an add can end.
#include "media/custom_faces.h"
#include "media/face_index.h"

#include "common/data_folders.h"
#include "common/gif_writer.h"
#include "common/picture_files.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

namespace {

class CustomFacesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = FreshTestFolder();
        CreateDataFolders(work);
        SetPromptScript([this](const PromptRecord& prompt) {
            messages.push_back(prompt.text);
            return IDOK;
        });
    }
    // The script captures this fixture, so it must be taken out before the fixture is destroyed.
    void TearDown() override { SetPromptScript({}); }

    std::string Picture(const std::string& name, const char* format, int width = 30, int height = 10)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const std::string path = work + "/" + name;
        // Qt can read GIF but has no writer for it, so the project's own encoder makes a file of
        // two equal frames.
        if (std::string(format) == "GIF") WriteFileAtomically(path, EncodeAnimatedGif({image, image}, 10));
        else image.save(QString::fromStdString(path), format);
        return path;
    }

    // The result of the read is dropped here; an index that can't be read shows up in the callers'
    // count checks.
    FaceIndex Index() const
    {
        FaceIndex index;
        ReadFaceIndex(FaceIndexPathOf(work), index);
        return index;
    }

    std::string work;
    std::vector<std::string> messages;
};

}  // namespace

TEST(FaceIndexTest, PagesHold32FacesFirstThen128)
{
    // The bounds are 32, then 32 + 128 = 160, then 160 + 128 = 288, and one face more opens the
    // next page. No faces, or a negative count, still gives one page.
    const std::pair<int, int> cases[] = {{0, 1}, {32, 1}, {33, 2}, {160, 2}, {161, 3}, {288, 3}, {289, 4}, {-3, 1}};
    for (const auto& [faces, pages] : cases) EXPECT_EQ(FacePageCount(faces), pages) << faces;
}

TEST_F(CustomFacesTest, IndexReadsBackAsWrittenAndLeavesOutUnsafeNames)
{
    std::vector<CustomFaceRecord> faces;
    // The second id has its top bit set, so it comes back right only if the hexadecimal text is
    // read as an unsigned number. The empty tip makes the record take its id as the tip.
    for (DWORD id : {0x1au, 0xabcdef01u}) faces.push_back(MakeFaceRecord(id, id == 0x1a ? "gif" : "bmp", ""));
    faces[1].tip = "笑 & <哭>";
    CustomFaceRecord gone = MakeFaceRecord(0x77, "gif", "gone");
    gone.deleted = true;
    // The deleted record goes between the two live ones to show that it is neither written nor
    // counted, and that the face after it moves up to loadIndex 1.
    faces.insert(faces.begin() + 1, gone);
    ASSERT_TRUE(WriteFaceIndex(FaceIndexPathOf(work), faces));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(FaceIndexPathOf(work), text));
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"gb2312\" ?>", 0), 0u);
    EXPECT_NE(text.find("<CUSTOMFACE version=\"1000\" imagecount=\"2\" pagecount=\"1\""), std::string::npos);
    EXPECT_NE(text.find("id=\"0000001a\" shortcut=\"0000001a\" tip=\"0000001a\" org=\"0000001a.gif\" "
                        "fixed=\"0000001afixed.bmp\""),
              std::string::npos);

    FaceIndex index = Index();
    ASSERT_EQ(index.faces.size(), 2u);
    EXPECT_EQ(index.imageCount, 2);
    EXPECT_EQ(index.faces[1].id, 0xabcdef01u);
    EXPECT_EQ(index.faces[1].tip, "笑 & <哭>");
    EXPECT_EQ(index.faces[1].org, "abcdef01.bmp");
    EXPECT_EQ(index.faces[1].loadIndex, 1);

    // A hand-made index: upper-case ids read; a name with a folder, "..", or a bad id is left out.
    ASSERT_TRUE(WriteFileAtomically(FaceIndexPathOf(work),
        "<FACESETTING><CUSTOMFACE version=\"1000\" imagecount=\"5\" pagecount=\"0\">"
        "<FACE id=\"0000ABCD\" tip=\"t\" org=\"0000abcd.gif\" fixed=\"0000abcdfixed.bmp\"/>"
        "<FACE id=\"1\" org=\"../../x.gif\" fixed=\"1fixed.bmp\"/>"
        "<FACE id=\"2\" org=\"2.gif\" fixed=\"/etc/passwd\"/>"
        "<FACE id=\"zz\" org=\"3.gif\" fixed=\"3fixed.bmp\"/>"
        "<FACE id=\"4\" org=\"..\" fixed=\"4fixed.bmp\"/>"
        "</CUSTOMFACE></FACESETTING>"));
    index = Index();
    ASSERT_EQ(index.faces.size(), 1u);
    EXPECT_EQ(index.faces[0].id, 0xabcdu);
    EXPECT_EQ(index.pageCount, 1);  // below 1 taken as 1

    // The index still holds a face from the read before, so this shows that a failed read also
    // empties what the caller passed in.
    ASSERT_TRUE(WriteFileAtomically(FaceIndexPathOf(work), "<FACESETTING/>"));
    EXPECT_FALSE(ReadFaceIndex(FaceIndexPathOf(work), index));
    EXPECT_TRUE(index.faces.empty());
}

TEST_F(CustomFacesTest, FacesAddedFromFilesAndDeleted)
{
    ASSERT_TRUE(EnsureFaceIndex(work));
    const std::string gif = Picture("wave.gif", "GIF"), jpg = Picture("photo.JPG", "JPG", 40, 40),
                      bmp = Picture("shot.bmp", "BMP", 8, 6), png = Picture("other.png", "PNG");
    for (const std::string& source : {gif, jpg, bmp}) EXPECT_TRUE(AddCustomFace(work, {0, source}));
    // Another kind is copied under its own extension and then not found as the face's picture.
    EXPECT_FALSE(AddCustomFace(work, {0, png}));
    const FaceIndex index = Index();
    ASSERT_EQ(index.faces.size(), 3u);
    const std::string folder = CustomFaceFolderOf(work) + "/";
    const char* extensions[] = {".gif", ".bmp", ".bmp"};  // the JPEG is stored as a BMP
    for (int i = 0; i < 3; ++i) {
        const CustomFaceRecord& face = index.faces[i];
        char id[9];
        // Eight digits with leading zeros and the closing null fill the nine characters exactly.
        std::snprintf(id, sizeof id, "%08x", face.id);
        EXPECT_EQ(face.org, std::string(id) + extensions[i]) << i;
        EXPECT_EQ(face.tip, id);
        EXPECT_TRUE(PathExists(folder + face.org)) << i;
        const QImage thumbnail(QString::fromStdString(folder + face.fixed));
        // Every thumbnail is 20 by 20, whether the source was 30 by 10, 40 by 40 or 8 by 6.
        EXPECT_EQ(thumbnail.size(), QSize(20, 20)) << i;
    }
    // The small BMP keeps its size, centred on white.
    const QImage small(QString::fromStdString(folder + index.faces[2].fixed));
    // The 8 by 6 picture covers x 6 to 13 and y 7 to 12 of the thumbnail, so the corner is
    // background and (10, 10) is picture.
    EXPECT_EQ(small.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(small.pixelColor(10, 10), QColor(Qt::blue));
    // This covers the refused PNG too: it fails by its return value alone, without a prompt.
    EXPECT_TRUE(messages.empty());

    const DWORD first = index.faces[0].id;
    EXPECT_TRUE(DeleteCustomFace(work, first));
    EXPECT_EQ(Index().faces.size(), 2u);
    EXPECT_FALSE(PathExists(folder + index.faces[0].org));
    EXPECT_FALSE(PathExists(folder + index.faces[0].fixed));
    EXPECT_TRUE(DeleteCustomFace(work, 0x12345678));  // not listed: the index stays as it was
    EXPECT_EQ(Index().faces.size(), 2u);
}

TEST_F(CustomFacesTest, ChatPictureAddedByIdWithItsMessages)
{
    const std::string received = GetPictureFilePath(work, 0x5150, kPictureGif, FALSE, "RecvFace");
    ASSERT_TRUE(WriteFileAtomically(received, EncodeAnimatedGif({QImage(4, 4, QImage::Format_RGB32)}, 0)));
    // The order of the cases matters. The first must run before face.xml exists, and although it
    // fails it leaves the picture in CustomFace, which the third case then meets.
    struct Case {
        DWORD id;
        bool index;
        const char* message;
        BOOL added;
    } cases[] = {
        {0x5150, false, "未找到face.xml文件.", FALSE},
        {0x5151, true, "未找到相应的表情文件!", FALSE},
        {0x5150, true, "该表情已经存在!", FALSE},  // the picture was stored by the case before
    };
    for (const Case& c : cases) {
        if (c.index) EnsureFaceIndex(work);
        messages.clear();
        EXPECT_EQ(AddCustomFace(work, {c.id, "", false, true, "笑"}), c.added) << c.message;
        // Each attempt must end in exactly one prompt; the check stops the test here because the
        // next line reads the first element.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
    }
    // No index entry was written for this id, so the stored picture alone made the face count as
    // existing; with that file gone the same add succeeds. It still needs the received picture,
    // which the failed attempts left in place.
    RemovePath(GetPictureFilePath(work, 0x5150, kPictureGif, FALSE, "CustomFace"));
    messages.clear();
    EXPECT_TRUE(AddCustomFace(work, {0x5150, "", true, true, "笑"}));
    EXPECT_EQ(messages, std::vector<std::string>{"已成功添加至表情库!"});
    EXPECT_FALSE(PathExists(received));  // moved into the faces
    ASSERT_EQ(Index().faces.size(), 1u);
    EXPECT_EQ(Index().faces[0].tip, "笑");
    EXPECT_EQ(Index().faces[0].org, "00005150.gif");
}
