// Custom-face packs: what one user exports another imports whole, and a damaged pack is refused
// before anything of it is written.
#include "media/face_pack.h"

#include "common/data_folders.h"
#include "common/gif_writer.h"
#include "media/custom_faces.h"
#include "media/face_index.h"
#include "platform/file_system.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace {

// Makes a GIF of two equal frames. One colour gives the same bytes at each call, which the tests
// use to compare stored pictures and to work out offsets in the pack.
std::string GifBytes(QColor colour)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(colour);
    return EncodeAnimatedGif({image, image}, 10);
}

// Overwrites four bytes with the value, lowest byte first: 0x7FFFFFFF becomes FF FF FF 7F. The
// string must already reach to at + 4, since nothing is appended.
void PutWord(std::string& out, std::size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Sets up two users' folders, puts two faces into the sender's and exports them to a pack, which
// is also kept in bytes for the tests to damage. The receiver's index starts empty.
class FacePackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folder names are fetched before either tree is created, so the second call cannot
        // clear away anything made for the sender.
        sender = FreshTestFolder() + "/a";
        receiver = FreshTestFolder() + "/b";
        for (const std::string& work : {sender, receiver}) {
            CreateFolderTree(work);
            CreateDataFolders(work);
            EnsureFaceIndex(work);
        }
        for (QColor colour : {QColor(Qt::cyan), QColor(Qt::magenta)}) {
            const std::string source = sender + "/face.gif";
            ASSERT_TRUE(WriteFileAtomically(source, GifBytes(colour)));
            ASSERT_TRUE(AddCustomFace(sender, {0, source}));
        }
        ReadFaceIndex(FaceIndexPathOf(sender), faces);
        // The tip is changed in memory alone: the pack takes it from these records, while the
        // sender's index file keeps the old one.
        faces.faces[0].tip = "青";
        pack = sender + "/faces.tcf";
        ASSERT_EQ(WriteFacePack(pack, CustomFaceFolderOf(sender), faces.faces), 2);
        ASSERT_TRUE(ReadWholeFile(pack, bytes));
    }

    FaceIndex Faces(const std::string& work) const
    {
        FaceIndex index;
        ReadFaceIndex(FaceIndexPathOf(work), index);
        return index;
    }

    std::string sender, receiver, pack, bytes;
    FaceIndex faces;
};

}  // namespace

TEST_F(FacePackTest, ExportedFacesAreImportedWholeAndATakenIdGetsANewOne)
{
    std::vector<FacePackEntry> entries;
    ASSERT_EQ(ReadFacePack(pack, entries), FacePackCheck::kGood);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].tip, "青");
    EXPECT_EQ(entries[0].extension, "gif");
    // The receiver already has a face under the second id.
    const std::string clash = CustomFaceFolderOf(receiver) + "/" + faces.faces[1].org;
    // Just a picture file is put there, with no entry in the receiver's index. The file by itself
    // must make the id count as taken.
    ASSERT_TRUE(WriteFileAtomically(clash, GifBytes(Qt::yellow)));
    std::vector<int> seen;
    EXPECT_EQ(ImportFacePack(receiver, entries, [&](int at) { seen.push_back(at); return true; }), 2);
    // The callback is told the position of each entry, counted from 0.
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    const FaceIndex imported = Faces(receiver);
    ASSERT_EQ(imported.faces.size(), 2u);
    EXPECT_EQ(imported.faces[0].id, faces.faces[0].id);
    EXPECT_EQ(imported.faces[0].tip, "青");
    EXPECT_NE(imported.faces[1].id, faces.faces[1].id);
    // The face that got a new id is expected to have that id as its tip, in eight lowercase hex
    // digits; the ninth byte holds the terminator.
    char id[9];
    std::snprintf(id, sizeof id, "%08x", imported.faces[1].id);
    EXPECT_EQ(imported.faces[1].tip, id);
    std::string picture;
    ASSERT_TRUE(ReadWholeFile(CustomFaceFolderOf(receiver) + "/" + imported.faces[1].org, picture));
    // Magenta and not yellow: the renumbered face has the picture from the pack, not the one that
    // already lay under the old id.
    EXPECT_EQ(picture, GifBytes(Qt::magenta));
    EXPECT_TRUE(PathExists(CustomFaceFolderOf(receiver) + "/" + imported.faces[1].fixed));
}

TEST_F(FacePackTest, DamagedPacksAreRefusedAndTheFacesStayAsTheyWere)
{
    // The pack's own head takes 40 bytes. Each entry is a head of 148 bytes followed by its
    // picture, and the picture's length stands in the head's last four bytes, at 144.
    const std::size_t second = 40 + 148 + GifBytes(Qt::cyan).size();  // the second entry's head
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        FacePackCheck check;
    } cases[] = {
        {"another file", [](std::string& b) { b[0] = 'X'; }, FacePackCheck::kNotAPack},
        {"too short", [](std::string& b) { b.resize(39); }, FacePackCheck::kNotAPack},
        {"version 2", [](std::string& b) { PutWord(b, 32, 2); }, FacePackCheck::kOtherVersion},
        {"cut in a picture", [](std::string& b) { b.resize(b.size() - 5); }, FacePackCheck::kDamaged},
        {"cut in a head", [&](std::string& b) { b.resize(second + 100); }, FacePackCheck::kDamaged},
        {"length past the end", [&](std::string& b) { PutWord(b, second + 144, 0x7FFFFFFF); }, FacePackCheck::kDamaged},
        {"picture that does not decode", [&](std::string& b) { b.replace(second + 148, 6, "JUNK!!"); },
         FacePackCheck::kDamaged},
        {"too large", [](std::string& b) { b.resize(kMaxPackBytes + 1, '\0'); }, FacePackCheck::kDamaged},
    };
    // The index text is kept from before the refused packs, to be compared byte for byte after
    // them.
    const std::string index = [&] {
        std::string text;
        ReadWholeFile(FaceIndexPathOf(receiver), text);
        return text;
    }();
    for (const Case& c : cases) {
        // Every case damages a fresh copy of the good pack, so the damages do not add up.
        std::string damaged = bytes;
        c.damage(damaged);
        const std::string path = receiver + "/damaged.tcf";
        ASSERT_TRUE(WriteFileAtomically(path, damaged));
        // The vector starts with one entry, so finding it empty proves that a refused pack clears
        // what the caller passed in.
        std::vector<FacePackEntry> entries{FacePackEntry{}};
        EXPECT_EQ(ReadFacePack(path, entries), c.check) << c.what;
        EXPECT_TRUE(entries.empty()) << c.what;
    }
    std::string after;
    ReadWholeFile(FaceIndexPathOf(receiver), after);
    EXPECT_EQ(after, index);

    // An entry of another picture kind is passed over; the rest comes in.
    std::string other = bytes;
    // The extension stands 4 bytes into the entry's head. "png" is as long as "gif", so all later
    // offsets stay valid and the pack is still good.
    other.replace(40 + 4, 3, "png");
    ASSERT_TRUE(WriteFileAtomically(receiver + "/other.tcf", other));
    std::vector<FacePackEntry> entries;
    ASSERT_EQ(ReadFacePack(receiver + "/other.tcf", entries), FacePackCheck::kGood);
    ASSERT_EQ(entries.size(), 1u);
    // The entry left is the pack's second one, so passing over the first did not upset the walk to
    // the next.
    EXPECT_EQ(entries[0].id, faces.faces[1].id);
}
