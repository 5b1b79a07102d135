/*
 * Checks what a message control puts on the clipboard and what it takes from it. Copying a
 * selection with pictures writes a block in the program's own format beside plain text, and
 * pasting reads that block back, filling each picture tag from the block or the picture folders.
 * Other tests place hand-made blocks, foreign text, images or files on the clipboard and paste
 * them. The clipboard is shared by the whole process, so each paste test sets its content first.
 */
#include "chat/clip_block.h"
#include "chat/msg_rich_edit_fixture.h"
#include "common/bitmap_files.h"
#include "common/packed_dib.h"
#include "common/picture_files.h"
#include "platform/text_encoding.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <filesystem>

namespace {

const QString kClipFormat = QString::fromLatin1(kClipFormatName);

// The clipboard takes ownership of the data, so callers allocate it with new and must not delete
// it or use it after another clipboard change.
void PutOnClipboard(QMimeData* data)
{
    QGuiApplication::clipboard()->setMimeData(data);
}

QMimeData* ClipBlockData(const ClipBlock& block)
{
    auto* data = new QMimeData;
    const std::string bytes = EncodeClipBlock(block);
    data->setData(kClipFormat, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return data;
}

// The bytes are copied into the string before the memory block is freed, so the result does not
// depend on the handle.
std::string DibOf(const QImage& image)
{
    HGLOBAL dib = BitmapToDib(image, 24);
    std::string bytes(reinterpret_cast<const char*>(GlobalLock(dib)), GlobalSize(dib));
    GlobalFree(dib);
    return bytes;
}

}  // namespace

TEST_F(MsgRichEditTest, CopyAndPasteBetweenControlsKeepsTextFacesAndPictures)
{
    edit.InsertTaggedText("你好/:)ab", 0);
    edit.InsertBitmap(Picture(Qt::red), 0x1234);
    edit.InsertEmoticon(2, 0, FALSE, FALSE);  // a built-in face as picture 0xF002
    edit.InsertTaggedText("/:cat!", 0);
    const std::string copied = Body();
    edit.selectAll();
    edit.CopyWithPictures();

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(kClipFormat));
    EXPECT_EQ(QStringToGbk(data->text()), copied);  // plain text for other programs

    // A second control starts without these pictures, so the red pixel found later shows that the
    // bitmap travelled with the paste. The "> " typed first shows that existing text is kept.
    CMsgRichEdit other;
    other.m_pSettings = &settings;
    other.InsertTaggedText("> ", 0);
    other.PasteWithPictures();
    std::string body;
    std::vector<DWORD> pasted;
    other.GetBodyText(body, pasted, FALSE);
    EXPECT_EQ(body, "> " + copied);
    EXPECT_EQ(pasted, (std::vector<DWORD>{0x1234, 0xF002}));
    BOOL animated = FALSE;
    EXPECT_EQ(other.FindPicture(0x1234, &animated).pixelColor(1, 1), QColor(Qt::red));
    other.FindPicture(0xF002, &animated);
    EXPECT_TRUE(animated);
}

// The private format is left out when the selection holds no picture; the plain text alone is
// enough.
TEST_F(MsgRichEditTest, PlainSelectionsCopyAsPlainText)
{
    edit.InsertTaggedText("just words", 0);
    edit.selectAll();
    edit.CopyWithPictures();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_FALSE(data->hasFormat(kClipFormat));
    EXPECT_EQ(data->text(), QStringLiteral("just words"));
}

TEST_F(MsgRichEditTest, PasteFillsTagsFromItemsThenFilesElsePlaceholders)
{
    // 0x120 has a bitmap in the block; 0x121 only a BMP file; 0x122 and the animated 0x123 nothing.
    ASSERT_TRUE(SaveBitmapToBmpFile(Picture(Qt::blue), GetPictureFilePath(work, 0x121, kPictureBmp, FALSE, "RecvFace")));
    // The item for 0x122 is present but cannot be decoded, so it counts as no item and the folders
    // are tried next. For 0x121 there is no item at all, and the blue file fills it.
    PutOnClipboard(ClipBlockData({"x/~#>00000120<B~/~#>00000121<B~/~#>00000122<B~/~#>00000123<G~",
                                  {{0x120, DibOf(Picture(Qt::green))}, {0x122, "not a picture"}}}));
    edit.PasteWithPictures();
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0].image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(objects[1].image.pixelColor(0, 0), QColor(Qt::blue));
    for (int i : {2, 3}) {
        EXPECT_EQ(objects[i].size, QSizeF(20, 20)) << i;  // "/<NF>" carrying the id
        EXPECT_FALSE(objects[i].animated) << i;
    }
    // Placeholders keep their ids, so the message still names the pictures. They are still images,
    // which is why the tag of 0x123 went in with <G~ and comes back with <B~.
    EXPECT_EQ(Body(), "x/~#>00000120<B~/~#>00000121<B~/~#>00000122<B~/~#>00000123<B~");
}

TEST_F(MsgRichEditTest, PasteOfAHostileBlockInsertsNothing)
{
    auto* data = new QMimeData;
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end. The text set beside it must not appear either: a block that cannot be read does not
    // fall back to plain text.
    data->setData(kClipFormat, QByteArray("\x05\x00\x00\x00hi\0\0\0\xFF\xFF\xFF\x7F", 13));
    data->setText(QStringLiteral("ignored"));
    PutOnClipboard(data);
    edit.PasteWithPictures();
    EXPECT_TRUE(edit.document()->isEmpty());
}

TEST_F(MsgRichEditTest, PasteOfOtherProgramsTextAndPictures)
{
    auto* text = new QMimeData;
    text->setText(QStringLiteral("plain /:) stays"));
    // With both text and an image on offer, the text wins, and its "/:)" is not turned into a
    // face.
    text->setImageData(Picture(Qt::red));
    PutOnClipboard(text);
    edit.PasteWithPictures();
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("plain /:) stays"));

    edit.ClearAndSetText("");
    auto* picture = new QMimeData;
    picture->setImageData(Picture(Qt::red));
    PutOnClipboard(picture);
    edit.PasteWithPictures();
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_GE(Objects()[0].value, 1000u);
    EXPECT_FALSE(Objects()[0].animated);

    // A picture that comes with one GIF file pastes that file, stored under a new id.
    edit.ClearAndSetText("");
    const std::string gif = work + "/drop.gif";
    // Inserted only so that CustomFace/1.gif exists for the copy below; the control is cleared
    // again before the paste.
    edit.InsertEmoticon(0, 0, FALSE, TRUE);
    std::filesystem::copy_file(work + "/tovik/CustomFace/1.gif", gif);
    edit.ClearAndSetText("");
    auto* dropped = new QMimeData;
    // The still image is offered beside the file, so an animated result shows that the file was
    // preferred.
    dropped->setImageData(Picture(Qt::red));
    dropped->setUrls({QUrl::fromLocalFile(GbkToQString(gif))});
    PutOnClipboard(dropped);
    edit.PasteWithPictures();
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(Objects()[0].animated);
    EXPECT_TRUE(std::filesystem::exists(GetPictureFilePath(work, Objects()[0].value, kPictureGif, FALSE, "SendFace")));
}

TEST_F(MsgRichEditTest, ReadOnlyViewPastesNothing)
{
    auto* text = new QMimeData;
    text->setText(QStringLiteral("x"));
    PutOnClipboard(text);
    edit.setReadOnly(true);
    EXPECT_FALSE(edit.CanPasteAny());
    edit.PasteWithPictures();
    EXPECT_TRUE(edit.document()->isEmpty());
    // The clipboard is unchanged, so the earlier refusal came from the read-only state and not
    // from the content.
    edit.setReadOnly(false);
    EXPECT_TRUE(edit.CanPasteAny());
}
