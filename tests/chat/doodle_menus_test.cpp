// The doodle menus and buttons of the chat windows: which captions and menus each tool gives, where
// the buttons go, and the check marks that follow the board; and the capture command's owner side.
#include "chat/chat_capture.h"
#include "chat/clip_block.h"
#include "chat/doodle_input_area.h"
#include "chat/doodle_menus.h"
#include "chat/face_picking.h"
#include "chat/msg_rich_edit.h"
#include "common/packed_dib.h"
#include "common/settings.h"
#include "media/screen_capture_dlg.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <set>

namespace {

// The fourth slot of x and width is the image button, which follows the last option button shown.
// Each button starts one pixel after the one before: for the pencil 164 + 58 + 1 = 223, then 223 +
// 58 + 1 = 282. The rectangle's two narrow buttons step by 30 instead. A hidden button has 0 for
// both values.
TEST(DoodleMenus, EachToolShowsItsOptionButtonsBesideTheImageButton)
{
    struct Case {
        int tool;
        std::array<bool, 3> shown;
        const char* first;
        std::array<int, 4> x, width;
    };
    for (const Case& c : {Case{kDoodleSelect, {false, false, false}, "", {0, 0, 0, 164}, {0, 0, 0, 58}},
                          Case{kDoodleEraser, {true, false, false}, "橡皮宽度", {164, 0, 0, 223}, {58, 0, 0, 58}},
                          Case{kDoodlePencil, {true, true, false}, "设置线宽", {164, 223, 0, 282}, {58, 58, 0, 58}},
                          Case{kDoodleRectangle, {true, true, true}, "线宽", {164, 194, 224, 283}, {29, 29, 58, 58}}}) {
        DoodleOptions options;
        ASSERT_TRUE(DoodleOptionsForTool(c.tool, &options));
        EXPECT_EQ(options.shown, c.shown) << c.tool;
        EXPECT_STREQ(options.captions[0], c.first);
        const DoodleButtonRow row = PlaceDoodleButtons(options, 400);
        EXPECT_EQ(row.x, c.x) << c.tool;
        EXPECT_EQ(row.width, c.width) << c.tool;
    }
    DoodleOptions untouched;
    EXPECT_FALSE(DoodleOptionsForTool(kDoodleUndo, &untouched));
    EXPECT_EQ(PlaceDoodleButtons(untouched, 60).width[0], 20);  // narrow: the room shared by three
}

TEST(DoodleMenus, OptionButtonsOpenTheSubmenuOfTheTool)
{
    struct Case {
        int option, tool, submenu;
    };
    // The same button opens a different submenu for each tool, so both numbers are needed for the
    // lookup. The brush's third button and the fill tool's first have no submenu and give -1.
    for (const Case& c : {Case{0, kDoodleEraser, 6}, Case{0, kDoodleBrush, 3}, Case{1, kDoodleBrush, 4},
                          Case{2, kDoodleBrush, -1}, Case{1, kDoodlePencil, 0}, Case{0, kDoodleText, 8},
                          Case{2, kDoodleArrow, 7}, Case{0, kDoodleFill, -1}})
        EXPECT_EQ(DoodleOptionSubmenu(c.option, c.tool), c.submenu) << c.option << " " << c.tool;
    const std::unique_ptr<QMenu> menu = BuildDoodlePropertyMenu();
    std::set<UINT> ids;
    for (const DoodleMenuItem& item : DoodleMenuItems()) {
        // insert reports false in second for an id already in the set, so two items sharing a
        // command id fail here.
        EXPECT_TRUE(ids.insert(item.id).second) << item.id;
        // Only items whose code lies in this range must be found in the property menu; the others
        // are just checked for a unique id.
        if (item.code >= kDoodleSetPencilStyle && item.code <= kDoodleSetTextFill) {
            EXPECT_NE(FindMenuCommand(menu.get(), item.id), nullptr) << item.id;
        }
    }
    EXPECT_EQ(ids.size(), 59u + 11u);
}

TEST(DoodleMenus, CheckMarksFollowTheBoardAndItemsSetIt)
{
    QWidget window;
    struct Owner : MessageWindow {} owner;
    owner.CreateWindowHandle();
    window.resize(400, 300);
    DoodleInputArea area;
    area.Create(window, owner, nullptr);
    // Nothing is checked until a command sets a width that one of these six ids stands for.
    for (UINT id = 32919; id <= 32924; ++id) EXPECT_FALSE(area.StateOf(id).checked) << id;  // brush width 3
    EXPECT_TRUE(area.OnCommand(32921));  // brush width 8
    EXPECT_TRUE(area.StateOf(32921).checked);
    // The canvas is asked as well as the menu state, so a check mark that moves without the board
    // changing would fail.
    EXPECT_EQ(area.Board().Canvas()->GetBrushWidth(), 8);
    EXPECT_TRUE(area.OnCommand(33111));  // the centre gradient with border is mode 8
    EXPECT_EQ(area.Board().Canvas()->GetShapeFillMode(), 8);
    EXPECT_FALSE(area.StateOf(32891).enabled);  // "前景色" has no command
    EXPECT_FALSE(area.OnCommand(32891));
}

}  // namespace

namespace {

TEST(ChatCapture, TheChosenPartGoesIntoTheInputBoxAndACancelLeavesItAsItWas)
{
    QWidget window;
    window.resize(300, 200);
    CMsgRichEdit input(&window);
    window.show();
    CSettings settings;
    settings.ResetToDefaults();
    settings.CaptureSrnShowWnd = 0;
    bool hiddenDuringCapture = false;
    QImage pattern(8, 6, QImage::Format_RGB32);
    pattern.fill(Qt::red);
    // The script captures this by reference, so one script plays the cancel first and the OK
    // later.
    int answer = IDCANCEL;
    SetScreenCaptureScript([&](QImage* picture) {
        // Sampled while the capture runs, the only moment at which a hidden window can be seen; it
        // is shown again by the time the call returns.
        hiddenDuringCapture = !window.isVisible();
        *picture = pattern;
        return answer;
    });
    std::string body;
    std::vector<DWORD> ids;
    // The script hands over a picture even when it answers IDCANCEL, so the empty id list below
    // shows that the answer decides and not the picture.
    EXPECT_FALSE(CaptureScreenInto({&window, &settings, &input, nullptr}));
    EXPECT_TRUE(hiddenDuringCapture);
    EXPECT_TRUE(window.isVisible());
    input.GetBodyText(body, ids, FALSE);
    EXPECT_TRUE(ids.empty());
    answer = IDOK;
    EXPECT_TRUE(CaptureScreenInto({&window, &settings, &input, nullptr}));
    input.GetBodyText(body, ids, FALSE);
    ASSERT_EQ(ids.size(), 1u);
    BOOL animated = FALSE;
    // The id taken from the body leads back to the stored picture, 8 by 6 like the pattern.
    EXPECT_EQ(input.FindPicture(ids[0], &animated).size(), pattern.size());

    // In doodle mode the capture floats on the board instead, and the window stays with the value 1.
    settings.CaptureSrnShowWnd = 1;
    struct Owner : MessageWindow {} owner;
    owner.CreateWindowHandle();
    DoodleInputArea area;
    area.Create(window, owner, nullptr);
    // The fourth member chooses the target: null above sent the picture to the input box, an area
    // sends it to the board.
    EXPECT_TRUE(CaptureScreenInto({&window, &settings, &input, &area}));
    EXPECT_FALSE(hiddenDuringCapture);
    EXPECT_EQ(area.Board().GetTool(), kDoodleFloating);
    // The script refers to locals of this test, so it is dropped before they go out of scope.
    SetScreenCaptureScript({});

    // Show and hide are two menu items over one setting: 1 checks the first, 0 the second. An id
    // that is neither is refused.
    EXPECT_EQ(CaptureOptionState(&settings, kCaptureShowWindow).checked, true);
    EXPECT_TRUE(SwitchCaptureOption(&settings, kCaptureHideWindow));
    EXPECT_EQ(settings.CaptureSrnShowWnd, 0);
    EXPECT_TRUE(CaptureOptionState(&settings, kCaptureHideWindow).checked);
    EXPECT_FALSE(SwitchCaptureOption(&settings, 32835));
}

}  // namespace

namespace {

TEST(DoodleTextFont, TheChatFontDialogGivesTheTextBoxItsFontAndColour)
{
    QWidget window;
    struct Owner : MessageWindow {} owner;
    owner.CreateWindowHandle();
    DoodleInputArea area;
    area.Create(window, owner, nullptr);
    area.SendCommand(kDoodleText, 0);
    // Queued before the dialog opens, because ChooseTextFont returns only after the dialog is
    // closed. The timer fires inside the dialog's own event loop, where the dialog is the active
    // modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Starts from the font the dialog already shows, so only the size changes.
        QFont chosen = dialog->currentFont();
        chosen.setPointSize(20);
        dialog->setCurrentFont(chosen);
        auto* colours = dialog->findChild<QComboBox*>("chatFontColour");
        ASSERT_NE(colours, nullptr);
        colours->setCurrentIndex(colours->findText(GbkToQString("红色")));
        dialog->accept();
    });
    area.Board().ChooseTextFont();
    const DoodleCanvas* canvas = area.Board().Canvas();
    // The colour keeps red in its low byte, so pure red is 0x0000FF.
    EXPECT_EQ(canvas->ForeColor(), 0x0000FFu);
    // 20 * 96 / 72 = 26.67, rounded to 27.
    EXPECT_EQ(canvas->TextFont().pixelSize(), 27);  // 20 points at 96 dots per inch
}

}  // namespace

namespace {

// A window's doodle input area, shown with its board, and the board's owner.
struct BoardInAWindow {
    // The owner gets its window handle before the area is created with it.
    BoardInAWindow()
    {
        window.resize(400, 300);
        owner.CreateWindowHandle();
        area.Create(window, owner, nullptr);
        area.Place(true, QRect(0, 0, 400, 200), 200, true);
    }
    struct Owner : MessageWindow {};
    // Members are destroyed in reverse order, so the area goes before the owner and window it was
    // created with. Keep it last.
    QWidget window;
    Owner owner;
    DoodleInputArea area;
};

TEST(DoodlePaste, TheChatWindowsOwnClipboardBlockPastesItsFirstPicture)
{
    BoardInAWindow board;
    DoodleInputArea& area = board.area;
    QImage picture(10, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    HGLOBAL dib = BitmapToDib(picture, 24);
    ClipBlock block;
    block.text = "x";
    // The bytes are copied while the memory is locked; after that the block no longer depends on
    // the handle, which is freed here.
    block.items.push_back({0x1234, std::string(reinterpret_cast<const char*>(GlobalLock(dib)), GlobalSize(dib))});
    GlobalUnlock(dib);
    GlobalFree(dib);
    const std::string bytes = EncodeClipBlock(block);
    // The clipboard takes ownership of the data, so the test doesn't delete it.
    auto* data = new QMimeData;
    // The length is passed explicitly because the block contains zero bytes, at which a plain C
    // string would end.
    data->setData(QString::fromLatin1(kClipFormatName), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    area.SendCommand(kDoodlePaste, 0);
    EXPECT_EQ(area.Board().GetTool(), kDoodleFloating);
    const RECT shown = area.Board().Canvas()->ObjectRect();
    EXPECT_EQ(QSize(shown.right - shown.left, shown.bottom - shown.top), QSize(10, 8));

    // A block whose item carries no picture pastes nothing.
    block.items.front().dib.clear();
    const std::string empty = EncodeClipBlock(block);
    auto* nothing = new QMimeData;
    nothing->setData(QString::fromLatin1(kClipFormatName), QByteArray(empty.data(), static_cast<qsizetype>(empty.size())));
    QGuiApplication::clipboard()->setMimeData(nothing);
    // Leaves the floating state of the first paste, so a tool that is still the rectangle
    // afterwards proves that nothing was pasted.
    area.SendCommand(kDoodleRectangle, 0);
    area.SendCommand(kDoodlePaste, 0);
    EXPECT_EQ(area.Board().GetTool(), kDoodleRectangle);
}

}  // namespace

// In doodle mode a face picked in the emoticon popup floats on the board, a built-in one as its picture
// and a custom one from its file; a file whose name is no face id floats nothing.
TEST(DoodleFaces, APickedFaceFloatsOnTheBoard)
{
    BoardInAWindow board;
    DoodleInputArea& area = board.area;

    // An empty path with an index picks a built-in face; the custom faces below pass a path and
    // -1.
    EXPECT_TRUE(FloatPickedFace(area.Board(), "", 3));
    EXPECT_EQ(area.Board().GetTool(), kDoodleFloating);
    const RECT floated = area.Board().Canvas()->ObjectRect();
    EXPECT_GT(floated.right - floated.left, 0);

    const QString folder = QDir::tempPath() + QStringLiteral("/tovik-doodle-faces");
    QDir().mkpath(folder);
    QImage face(12, 9, QImage::Format_RGB32);
    face.fill(Qt::red);
    ASSERT_TRUE(face.save(folder + QStringLiteral("/0000abcd.bmp")));
    // Both files hold the same picture and both names have eight characters, so only the name can
    // make the difference: 0000abcd reads as a hex number, notaface does not.
    ASSERT_TRUE(face.save(folder + QStringLiteral("/notaface.bmp")));
    // The refused file comes first, while the rectangle is still the tool; once a face floats, a
    // refusal could not be told from a success.
    area.SendCommand(kDoodleRectangle, 0);
    FloatPickedFace(area.Board(), QStringToGbk(folder) + "/notaface.bmp", -1);
    EXPECT_EQ(area.Board().GetTool(), kDoodleRectangle);
    FloatPickedFace(area.Board(), QStringToGbk(folder) + "/0000abcd.bmp", -1);
    EXPECT_EQ(area.Board().GetTool(), kDoodleFloating);
    const RECT custom = area.Board().Canvas()->ObjectRect();
    EXPECT_EQ(QSize(custom.right - custom.left, custom.bottom - custom.top), QSize(12, 9));
    QDir(folder).removeRecursively();
}
