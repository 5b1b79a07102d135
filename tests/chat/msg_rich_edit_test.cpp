/*
 * Drives the message edit control through its three views of one content: the plain text, the
 * picture objects in the document, and the body string with the list of picture ids that travels
 * with it. A test typically inserts tagged text, faces or pictures and then compares Body(), ids
 * or Objects() with the expected result. Faces appear in a body as short codes, pictures as tags
 * with an eight-digit hex id and a letter, B for still and G for animated. The later tests add
 * placeholders that are replaced by id, key handling, link highlighting, picked faces and the
 * waiting time for pictures.
 */
#include "chat/face_codes.h"
#include "chat/face_picking.h"
#include "chat/msg_rich_edit_fixture.h"
#include "chat/url_highlighter.h"
#include "common/picture_files.h"
#include "net/font_tag.h"
#include "platform/clock.h"
#include "support/command_sink.h"
#include "platform/text_encoding.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <QCoreApplication>

#include <algorithm>
#include <filesystem>

TEST_F(MsgRichEditTest, BodyOfTextFacesLineBreaksAndPictures)
{
    // Each insertion leaves one piece of the body: "ab", then "/:<" for face 5, "\r\n" for the new
    // block, the tag with 0x1234 padded to eight digits, and "c". The last TRUE of InsertEmoticon
    // makes the face carry its index, which is what lets it become a code.
    edit.InsertTaggedText("ab", 0);
    edit.InsertEmoticon(5, 0, FALSE, TRUE);
    edit.textCursor().insertBlock();
    edit.InsertBitmap(Picture(Qt::red), 0x1234);
    edit.InsertTaggedText("c", 0);
    EXPECT_EQ(Body(), "ab/:<\r\n/~#>00001234<B~c");
    EXPECT_EQ(ids, std::vector<DWORD>{0x1234});

    // The same picture again: a second tag, the id once.
    edit.InsertBitmap(Picture(Qt::red), 0x1234);
    // The body repeats the tag at each place the picture stands, but the id list names a picture
    // once however often it is used.
    EXPECT_EQ(Body(), "ab/:<\r\n/~#>00001234<B~c/~#>00001234<B~");
    EXPECT_EQ(ids, std::vector<DWORD>{0x1234});
}

TEST_F(MsgRichEditTest, BodyOfFacesByTheirValues)
{
    // The value is handed to InsertTaggedText beside the text and becomes the id of a placeholder
    // in it. A face code ignores it and carries its own index.
    struct Case {
        std::string text;
        DWORD value;
        std::string body;
    } const cases[] = {
        {"/:cat", 0, "/:yawn"},                           // still face 50 carries 50: the first table's code
        {"/<NF>", 0x4321, "/~#>00004321<B~"},              // a placeholder with an id is a still picture
        {"/<NF>", 0, "/<NF>"},                            // without one it carries 98
        {"/<RB>", 0x99, "/~#>00000099<B~"},
        {"x/:)y/:cat ", 0, "x/:)y/:yawn "},
        {"中/:D文", 0, "中/:D文"},
        {"a/~#>0000abcd<G~b", 0, "a/~#>0000abcd<B~b"},  // a tag keeps its id in a placeholder
    };
    for (const Case& c : cases) {
        // Emptying the box first keeps objects of the previous case out of this body.
        edit.ClearAndSetText("");
        edit.InsertTaggedText(c.text, c.value);
        EXPECT_EQ(Body(), c.body) << c.text;
    }
}

TEST_F(MsgRichEditTest, TaggedTextInsertsFacesWithTheirValuesAndKinds)
{
    edit.InsertTaggedText("x/:)y/:cat ", 0);
    // Each face takes one object replacement character, so text positions count a face as one
    // character whatever the length of its code.
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("x\uFFFCy\uFFFC "));
    const auto objects = Objects();
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].value, 0u);
    EXPECT_TRUE(objects[0].animated);
    EXPECT_EQ(objects[1].value, 50u);
    EXPECT_FALSE(objects[1].animated);
    // Inserting the animated face wrote its file. File names count from one, so face 0 is 1.gif.
    EXPECT_TRUE(std::filesystem::exists(work + "/tovik/CustomFace/1.gif"));

    // Built-in faces inserted without their index as value carry the built-in ids and travel as tags.
    edit.ClearAndSetText("");
    // With the last argument FALSE the face carries 0xF000 plus its index, so face 3 becomes
    // 0xF003 and is listed among the ids like any picture.
    edit.InsertEmoticon(3, 0, FALSE, FALSE);
    EXPECT_EQ(Body(), "/~#>0000f003<G~");
    EXPECT_EQ(ids, std::vector<DWORD>{0xF003});
}

TEST_F(MsgRichEditTest, AnimatedFaceNeedsSettingsAndAWritableFile)
{
    edit.m_pSettings = nullptr;
    edit.InsertEmoticon(0, 0, FALSE, TRUE);
    EXPECT_TRUE(Objects().empty());

    // The settings come back first, so the second refusal can only be due to the removed folder.
    edit.m_pSettings = &settings;
    std::filesystem::remove_all(work + "/tovik");  // the face folder's parent is gone: no file, no object
    edit.InsertEmoticon(0, 0, FALSE, TRUE);
    EXPECT_TRUE(Objects().empty());
}

TEST_F(MsgRichEditTest, SelectionBodyLeavesOutWhatLiesOutside)
{
    edit.InsertTaggedText("a/:)b", 0);
    edit.InsertBitmap(Picture(Qt::blue), 0x777);
    edit.InsertTaggedText("cd", 0);
    QTextCursor cursor = edit.textCursor();
    // Positions are a 0, face 1, b 2, picture 3, c 4, d 5. Selecting from 2 to 5 therefore takes
    // b, the picture and c, and leaves out the face and d.
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection reaches the control only when the cursor is
    // set back.
    edit.setTextCursor(cursor);
    EXPECT_EQ(Body(TRUE), "b/~#>00000777<B~c");
    EXPECT_EQ(ids, std::vector<DWORD>{0x777});
}

TEST_F(MsgRichEditTest, PlaceholdersAreReplacedOnlyAtTheirSize)
{
    // Three objects follow: a placeholder and a 30 pixel picture sharing 0x500, and a placeholder
    // of 0x501. Replacing 0x500 changes the first alone; the last keeps the placeholder size of 20
    // by 20. An id that no object carries gives FALSE.
    edit.InsertTaggedText("/<RB>", 0x500);
    edit.InsertBitmap(Picture(Qt::green, 30), 0x500);  // the same id at another size stays
    edit.InsertTaggedText("/<RB>", 0x501);
    EXPECT_TRUE(edit.ReplacePicture(0x500, Picture(Qt::red, 40)));
    EXPECT_FALSE(edit.ReplacePicture(0x999, Picture(Qt::red)));
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].size, QSizeF(40, 40));
    EXPECT_EQ(objects[1].size, QSizeF(30, 30));
    EXPECT_EQ(objects[2].size, QSizeF(20, 20));

    // A missing file replaces the placeholder by "/<NF>", again a placeholder of that id.
    EXPECT_TRUE(edit.ReplacePictureWithFile(work + "/none.gif", 0x501));
    EXPECT_EQ(Body(), "/~#>00000500<B~/~#>00000500<B~/~#>00000501<B~");
}

TEST_F(MsgRichEditTest, StillPictureArrivingLateStaysStillAndTravelsWithItsImage)
{
    const std::string bmp = GetPictureFilePath(work, 0x600, kPictureBmp, FALSE, "RecvFace");
    // The file has to lie at the path derived from the id before the replacement reads it. BMP is
    // lossless, so the exact colour can be compared further down.
    ASSERT_TRUE(Picture(Qt::red, 30).save(QString::fromStdString(bmp), "BMP"));
    edit.InsertTaggedText("/<RB>", 0x600);
    EXPECT_TRUE(edit.ReplacePictureWithFile(bmp, 0x600));
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_FALSE(objects[0].animated);
    EXPECT_EQ(objects[0].size, QSizeF(30, 30));
    // Forwarded, it is tagged still and its image is there to send.
    EXPECT_EQ(Body(), "/~#>00000600<B~");
    // Preset to the opposite of the expected answer, so the check fails if FindPicture leaves the
    // flag untouched.
    BOOL animated = TRUE;
    EXPECT_EQ(edit.FindPicture(0x600, &animated).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_FALSE(animated);
}

TEST_F(MsgRichEditTest, FindPictureAnswersForTheFirstObjectOfAnId)
{
    BOOL animated = TRUE;
    EXPECT_TRUE(edit.FindPicture(0x10, &animated).isNull());
    EXPECT_FALSE(animated);

    // The animated face comes first and decides the answer for 0x10: a null image with the flag
    // set, although a still picture of the same id follows it.
    edit.InsertEmoticon(0, 0x10, FALSE, TRUE);  // animated, value 0x10
    edit.InsertBitmap(Picture(Qt::red), 0x10);
    edit.InsertBitmap(Picture(Qt::blue), 0x11);
    EXPECT_TRUE(edit.FindPicture(0x10, &animated).isNull());
    EXPECT_TRUE(animated);
    const QImage found = edit.FindPicture(0x11, &animated);
    EXPECT_FALSE(animated);
    EXPECT_EQ(found.pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(MsgRichEditTest, PictureFilesAndTheirFallbacks)
{
    // None of the three files exists, yet each insertion leaves a still tag with its id, so the
    // picture can still be named in a body.
    const std::string gif = GetPictureFilePath(work, 0xABCD, kPictureGif, FALSE, "RecvFace");
    edit.InsertGifFile(gif, 0xABCD);  // no such file
    edit.InsertImageFile(work + "/none.bmp", 0xABCE);
    edit.InsertCustomFace(0xF001);  // the built-in face file is not written yet
    EXPECT_EQ(Body(), "/~#>0000abcd<B~/~#>0000abce<B~/~#>0000f001<B~");

    edit.ClearAndSetText("");
    edit.InsertEmoticon(1, 0, FALSE, TRUE);  // writes CustomFace/2.gif
    // Face 1 now has its file on disk, so the same call that fell back above gives an animated
    // object. The body shows both forms of that face: the code "/:~" for the one carrying its
    // index, and a G tag for the one carrying 0xF001.
    edit.InsertCustomFace(0xF001);
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_TRUE(objects[1].animated);
    EXPECT_EQ(objects[1].size, QSizeF(20, 20));
    EXPECT_EQ(Body(), "/:~/~#>0000f001<G~");
}

TEST_F(MsgRichEditTest, ReturnKeysAndTheFontItemRaiseTheWindowsCommands)
{
    CommandSink window;
    edit.setParent(&window);
    // A press sends when exactly one of the two holds: the setting is 1, or Ctrl is down.
    // Otherwise Return breaks the line.
    struct Case {
        int sendMsgEnter;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    } const cases[] = {
        {0, Qt::NoModifier, false},
        {0, Qt::ControlModifier, true},
        {1, Qt::NoModifier, true},
        {1, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        edit.ClearAndSetText("a");
        edit.moveCursor(QTextCursor::End);
        // The control keeps a pointer to the setting, not its value, so the case must stay alive
        // while the key is handled.
        edit.m_pSendMsgEnter = &c.sendMsgEnter;
        window.commands.clear();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, c.modifiers, QStringLiteral("\r"));
        QCoreApplication::sendEvent(&edit, &press);
        EXPECT_EQ(window.commands, c.sends ? std::vector<int>{kSendCommandId} : std::vector<int>{})
            << c.sendMsgEnter << " " << c.modifiers;
        // A press that sends must not also break the line: one block stays one, while a press that
        // does not send makes it two.
        EXPECT_EQ(edit.document()->blockCount(), c.sends ? 1 : 2) << c.sendMsgEnter << " " << c.modifiers;
    }
    // The window is a local and would delete its children when it goes, but the edit belongs to
    // the fixture, so it has to be detached first.
    edit.setParent(nullptr);
}

TEST_F(MsgRichEditTest, PlainClientBodyShowsAsPlainText)
{
    const std::string received = "  see c:/tmp/x and 1/2 {/font; no tag\n";
    std::string text = received;
    // Works on the copy in place. The text holds "{/font;" and several slashes that only resemble
    // a trailer or face codes, and must come through byte for byte, final line feed included.
    ReadFontTrailer(text, FontTrailerForm::LineFeed, DefaultChatFont());
    edit.InsertTaggedText(text, 0);
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(QStringToGbk(edit.toPlainText()), received);
}

TEST_F(MsgRichEditTest, AddressesShowAsLinksWhileDetectionIsOn)
{
    using Ranges = std::vector<std::pair<int, int>>;
    EXPECT_EQ(UrlHighlighter::FindUrls(QStringLiteral("see http://a.cn/x?y=1 and WWW.b.org, mailto:c@d.e")),
              (Ranges{{4, 17}, {26, 10}, {37, 12}}));
    // A picture character and a quotation mark end an address as well: 12 characters before the
    // picture, and 7 from position 19 between the quotes.
    EXPECT_EQ(UrlHighlighter::FindUrls(QStringLiteral("https://a.cn\uFFFCtail \"ftp://f\"")), (Ranges{{0, 12}, {19, 7}}));
    EXPECT_TRUE(UrlHighlighter::FindUrls(QStringLiteral("no address: a.b/c http:/x")).empty());

    edit.InsertTaggedText("go http://a.cn now", 0);
    // The underline is looked up in the layout's extra formats, not in the document's own
    // character formats. Position 3 is the h after "go ".
    auto underlined = [&] {
        const QList<QTextLayout::FormatRange> formats = edit.document()->begin().layout()->formats();
        return !formats.isEmpty() && formats.front().start == 3 && formats.front().format.fontUnderline();
    };
    EXPECT_FALSE(underlined());
    edit.SetAutoUrlDetect(TRUE);
    EXPECT_TRUE(underlined());
    EXPECT_EQ(Body(), "go http://a.cn now");  // the body stays as written
    edit.SetAutoUrlDetect(FALSE);
    EXPECT_FALSE(underlined());
}

TEST_F(MsgRichEditTest, PickedFacesGoIntoTheBoxByIndexOrByTheirFileName)
{
    const std::string folder = work + "/tovik/CustomFace/";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(Picture(Qt::green, 12).save(QString::fromStdString(folder + "0000abcd.bmp"), "BMP"));
    // Index 1 gives the code "/:~" or, with the last argument FALSE, index 2 gives the tag of
    // 0xF002. With a path and index -1, the id is read from the file name.
    InsertPickedFace(edit, "", 1, TRUE);   // a code for a peer that reads codes
    InsertPickedFace(edit, "", 2, FALSE);  // else a picture of the face's id
    InsertPickedFace(edit, folder + "0000abcd.bmp", -1, TRUE);
    // These names differ from eight hex digits with .bmp in one way each: the extension, four
    // digits, an x among the digits, nine digits. None adds anything to the body.
    for (const char* name : {"0000abcd.png", "abcd.bmp", "0000abcx.bmp", "0000abcd0.bmp"})
        InsertPickedFace(edit, folder + name, -1, TRUE);
    EXPECT_EQ(Body(), "/:~/~#>0000f002<G~/~#>0000abcd<B~");
}

TEST_F(MsgRichEditTest, APictureThatNeverComesShowsAsMissingAndMayStillArrive)
{
    // Time moves only through AdvanceMs, so the waits below are exact and take no real time.
    ClockOverride clock(1000, 0);
    // The image shown for a missing picture is taken from a separate control, so that fetching it
    // adds no object to the one under test.
    const QImage missing = [] {
        CMsgRichEdit other;
        other.InsertTaggedText("/<NF>", 0x99);
        return PictureObjectsOf(other.document()).at(0).image;
    }();
    edit.InsertTaggedText("a/<RB>b", 0x700);
    clock.AdvanceMs(kPictureWaitMs / 2);
    edit.InsertTaggedText("/<RB>", 0x701);
    edit.InsertTaggedText("/<RB>", 0x702);
    EXPECT_TRUE(edit.ReplacePicture(0x702, Picture(Qt::red, 30)));  // arrived in time
    edit.MarkOverduePictures();
    EXPECT_NE(Objects()[0].image, missing);
    // A full wait has passed for 0x700 but only half of one for 0x701, which was inserted later,
    // so each placeholder is measured from its own insertion.
    clock.AdvanceMs(kPictureWaitMs / 2);
    edit.MarkOverduePictures();
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].image, missing);
    EXPECT_NE(objects[1].image, missing);
    EXPECT_EQ(objects[2].size, QSizeF(30, 30));
    clock.AdvanceMs(kPictureWaitMs / 2);
    edit.MarkOverduePictures();
    EXPECT_EQ(Objects()[1].image, missing);
    // Late, it still takes the place; the text around stays.
    EXPECT_TRUE(edit.ReplacePicture(0x700, Picture(Qt::blue, 25)));
    EXPECT_EQ(Objects()[0].size, QSizeF(25, 25));
    EXPECT_EQ(Body(), "a/~#>00000700<B~b/~#>00000701<B~/~#>00000702<B~");
    // One the receiver could not keep shows as missing at once.
    const auto missingCount = [&] {
        // Held in a local so that begin and end come from the same list.
        const auto shown = Objects();
        return std::count_if(shown.begin(), shown.end(), [&](const auto& object) { return object.image == missing; });
    };
    edit.InsertTaggedText("/<RB>", 0x703);
    const auto before = missingCount();
    edit.ShowPictureLost(0x703);
    // No time passes here: the loss is shown at once. The count goes from one, 0x701, to two.
    EXPECT_EQ(missingCount(), before + 1);
}
