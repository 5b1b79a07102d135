// The doodle board's picture without a window: the tools under the mouse, undo and redo, paste,
// cut, the text box and the export of the drawing.
#include "media/doodle_canvas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Drives a DoodleCanvas with mouse states and commands and checks the resulting pixels, the undo
// and redo counts and the calls made to its host. A drag is a press, a move and a release, and the
// tool chosen by the last command decides what it does. Screen is read for what is shown,
// including work not yet finished, and Committed for what has become part of the picture. The
// recording host stands in for the window: it supplies clipboard, editor text and cursor position
// and notes what the board reports. Some tests build a board without a host, which must work as
// well.
constexpr QRgb kWhite = 0xFFFFFFFF;
// Pixels are compared with their alpha byte, so every expected colour in these tests has FF at the
// top.
constexpr QRgb kBlack = 0xFF000000;

// Counts the board's notifications and keeps the latest values. The clipboard works both ways: a
// test fills it before a paste and reads it after a cut or copy.
struct RecordingHost : DoodleCanvasHost {
    int changes = 0, shrunk = 0, editorShown = 0, editorHidden = 0;
    bool undo = false, redo = false;
    QImage clipboard;
    QString text;
    QPoint cursor{-1, -1};
    RECT editorBox{};
    void UndoRedoChanged(bool u, bool r) override { undo = u, redo = r; }
    void PictureChanged() override { ++changes; }
    void PasteShrunk() override { ++shrunk; }
    QImage ClipboardImage() override { return clipboard; }
    void PutOnClipboard(const QImage& picture) override { clipboard = picture; }
    void ShowTextEditor(const RECT& box, COLORREF, COLORREF, const QFont&) override { ++editorShown, editorBox = box; }
    void MoveTextEditor(const RECT& box) override { editorBox = box; }
    // Hiding wipes the text as well, so a board that hid the editor before asking for its text
    // would commit nothing.
    void HideTextEditor() override { ++editorHidden, text.clear(); }
    QString TextEditorText() override { return text; }
    QPoint CursorPos() override { return cursor; }
};

DoodleMouse Left(int x, int y, bool ctrl = false)
{
    DoodleMouse mouse;
    mouse.point = QPoint(x, y);
    mouse.left = true;
    mouse.ctrl = ctrl;
    return mouse;
}

DoodleMouse Right(int x, int y)
{
    DoodleMouse mouse;
    mouse.point = QPoint(x, y);
    mouse.right = true;
    return mouse;
}

// A release carries no held button, so it does not tell the board which button ended the drag.
DoodleMouse Up(int x, int y)
{
    DoodleMouse mouse;
    mouse.point = QPoint(x, y);
    return mouse;
}

// A drag with the left (or right) button from a to b with one move on the way.
void Drag(DoodleCanvas& board, QPoint a, QPoint b, bool right = false)
{
    board.OnMouseDown(right ? Right(a.x(), a.y()) : Left(a.x(), a.y()));
    board.OnMouseMove(right ? Right(b.x(), b.y()) : Left(b.x(), b.y()));
    board.OnMouseUp(Up(b.x(), b.y()));
}

int CountPixels(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
    return count;
}

// Gives each test a new blank board of 200 by 100 with its own recorder.
class DoodleCanvasTest : public ::testing::Test {
protected:
    // The board is given a pointer to the host, so the host is declared first: it is then built
    // before the board and destroyed after it.
    RecordingHost host;
    DoodleCanvas board{200, 100, &host};
};

TEST_F(DoodleCanvasTest, ExportTakesTheDrawnPixelsWithAMarginOnTheLeftAndAtTheTop)
{
    EXPECT_TRUE(board.GetPictureBitmap(FALSE).isNull());
    struct Case {
        QPoint pixel;
        QRect expected;
    };
    // The pixel at (10, 10) is exported as 2 by 2 from (9, 9), with one spare column on the left
    // and one spare row on top but none on the other sides. At (0, 0) there is no room for a
    // margin, so the result is 1 by 1.
    for (const Case& c : {Case{{10, 10}, {9, 9, 2, 2}}, Case{{0, 0}, {0, 0, 1, 1}}}) {
        DoodleCanvas fresh(50, 50);
        // Writing into the shown picture directly gives exactly one drawn pixel, which no tool
        // with a line width would guarantee.
        const_cast<QImage&>(fresh.Screen()).setPixel(c.pixel, kBlack);
        const QImage picture = fresh.GetPictureBitmap(FALSE);
        EXPECT_EQ(picture.size(), c.expected.size());
        EXPECT_EQ(picture.pixel(c.pixel - c.expected.topLeft()), kBlack);
    }
    // With TRUE the whole board is returned even though nothing is drawn, where FALSE gave a null
    // image.
    EXPECT_EQ(board.GetPictureBitmap(TRUE).size(), QSize(200, 100));
}

TEST_F(DoodleCanvasTest, UndoKeepsThreeLevelsAndRedoRestoresEachPictureExactly)
{
    board.Command(kDoodleRectangle, 0);
    // Entry 0 is the blank board and entry n the board after n rectangles. The rectangles stand
    // side by side, so all five pictures differ.
    std::vector<QImage> pictures{board.Screen()};
    for (int i = 0; i < 4; ++i) {
        Drag(board, QPoint(10 + 20 * i, 10), QPoint(25 + 20 * i, 40));
        pictures.push_back(board.Screen());
    }
    for (int i = 1; i <= 3; ++i) {
        board.Command(kDoodleUndo, 0);
        // The three undos give entries 3, 2 and 1. The blank board can't be reached any more,
        // because the fourth rectangle pushed out the oldest level.
        EXPECT_EQ(board.Screen(), pictures[4 - i]) << "undo " << i;
    }
    EXPECT_FALSE(host.undo);
    // With no level left, a further undo must change neither the picture nor the redo count.
    board.Command(kDoodleUndo, 0);
    EXPECT_EQ(board.Screen(), pictures[1]);
    EXPECT_EQ(board.RedoCount(), 3);
    board.Command(kDoodleRedo, 0);
    board.Command(kDoodleRedo, 0);
    EXPECT_EQ(board.Screen(), pictures[2]);
    EXPECT_TRUE(host.redo);
    // A new stroke after an undo makes the undone pictures unreachable, so the redo list is
    // emptied and the host is told.
    Drag(board, QPoint(150, 60), QPoint(190, 90));
    EXPECT_EQ(board.RedoCount(), 0);
    EXPECT_FALSE(host.redo);
}

TEST_F(DoodleCanvasTest, RestoreWithoutUndoLevelsChangesNothing)
{
    board.Command(kDoodleRestore, 0);
    EXPECT_EQ(board.RedoCount(), 0);
    board.Command(kDoodleSetBrushWidth, 77);
    // Both settings are kept as given, even a negative one; the board does not force them into a
    // range.
    board.Command(kDoodleSetShapeFill, -4);
    EXPECT_EQ(board.GetBrushWidth(), 77);
    EXPECT_EQ(board.GetShapeFillMode(), -4);
}

TEST_F(DoodleCanvasTest, PastedPicturesAreShrunkToTheBoardOnlyWhenLarger)
{
    struct Case {
        QSize picture, shown;
        int shrunk;
    };
    // One factor serves both directions, so the shape is kept: 400 by 100 is halved to fit the
    // width, and 100 by 300 is divided by three to fit the height, giving 33 by 100. The host
    // hears of it only when the size changed.
    for (const Case& c : {Case{{400, 100}, {200, 50}, 1}, Case{{40, 30}, {40, 30}, 0}, Case{{100, 300}, {33, 100}, 1}}) {
        RecordingHost recorder;
        DoodleCanvas fresh(200, 100, &recorder);
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EXPECT_TRUE(fresh.PasteBitmap(picture, TRUE));
        const RECT shown = fresh.ObjectRect();
        EXPECT_EQ(QSize(shown.right - shown.left, shown.bottom - shown.top), c.shown);
        EXPECT_EQ(recorder.shrunk, c.shrunk);
        EXPECT_EQ(fresh.GetTool(), kDoodleFloating);
    }
    EXPECT_FALSE(board.PasteBitmap(QImage(), FALSE));
}

TEST_F(DoodleCanvasTest, APressOutsideAFloatingPictureStampsItOnceAndReturnsToTheChosenTool)
{
    // The tool has to be chosen before the paste, since it is the one the board returns to after
    // stamping.
    board.Command(kDoodleLine, 0);
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    host.clipboard = picture;
    board.Command(kDoodlePaste, 0);
    // Taken after the paste, so the single level added later belongs to the stamping; moving the
    // picture adds none.
    const int undoBefore = board.UndoCount();
    Drag(board, QPoint(5, 5), QPoint(55, 35));  // moves the picture to (50, 30)
    board.OnMouseDown(Left(150, 80));
    EXPECT_EQ(board.GetTool(), kDoodleLine);
    EXPECT_EQ(board.UndoCount(), undoBefore + 1);
    board.OnMouseUp(Up(150, 80));
    // The stamped picture covers x 50 to 69 and y 30 to 49. The place where it first floated stays
    // white, as floating pixels are not part of the picture.
    EXPECT_EQ(board.Committed().pixel(60, 40), QColor(Qt::blue).rgb());
    EXPECT_EQ(board.Committed().pixel(5, 5), kWhite);
}

TEST_F(DoodleCanvasTest, ClearDropsAFloatingPictureAndAnEmptyClipboardPastesNothing)
{
    board.Command(kDoodleEllipse, 0);
    const int changes = host.changes;
    board.Command(kDoodlePaste, 0);
    // A null clipboard image is not even reported as a change.
    EXPECT_EQ(host.changes, changes);
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    board.PasteBitmap(picture, FALSE);
    board.Command(kDoodleClear, 0);
    EXPECT_EQ(board.GetTool(), kDoodleEllipse);
    EXPECT_TRUE(board.GetPictureBitmap(FALSE).isNull());
}

TEST_F(DoodleCanvasTest, CutWithoutSelectionTakesTheWholeBoardAndClearsIt)
{
    Drag(board, QPoint(10, 10), QPoint(60, 50));
    board.Command(kDoodleCut, 0);
    EXPECT_EQ(host.clipboard.size(), QSize(200, 100));
    EXPECT_GT(CountPixels(host.clipboard, kBlack), 10);
    EXPECT_TRUE(board.GetPictureBitmap(FALSE).isNull());
}

TEST_F(DoodleCanvasTest, ASelectionIsExportedAloneAndCopiedAtItsSize)
{
    Drag(board, QPoint(10, 10), QPoint(60, 50));
    board.Command(kDoodleSelect, 0);
    // The selection cuts through the drawn shape, so its size of 35 - 5 by 25 - 5 can't be
    // mistaken for the bounds of the drawing. No margin is added to it.
    Drag(board, QPoint(5, 5), QPoint(35, 25));
    EXPECT_TRUE(board.HasSelection());
    EXPECT_EQ(board.GetPictureBitmap(FALSE).size(), QSize(30, 20));
    board.Command(kDoodleCopy, 0);
    EXPECT_EQ(host.clipboard.size(), QSize(30, 20));
}

TEST_F(DoodleCanvasTest, TheButtonChoosesTheColourOfPencilAndEraser)
{
    board.SetForeColor(RGB(255, 0, 0));
    board.SetBackColor(RGB(0, 0, 255));
    struct Case {
        int tool;
        bool right;
        QRgb expected;
    };
    int row = 10;
    // The left button gives the pencil the fore colour and the eraser the back colour, and the
    // right button swaps them. The expected values are in Qt's order with red in the high byte,
    // while RGB puts red in the low one.
    for (const Case& c : {Case{kDoodlePencil, false, 0xFFFF0000}, Case{kDoodlePencil, true, 0xFF0000FF},
                          Case{kDoodleEraser, false, 0xFF0000FF}, Case{kDoodleEraser, true, 0xFFFF0000}}) {
        board.Command(c.tool, 0);
        Drag(board, QPoint(10, row), QPoint(100, row), c.right);
        EXPECT_EQ(board.Committed().pixel(50, row), c.expected) << c.tool << " right " << c.right;
        // Each stroke gets its own row, 20 pixels further down, so that the test pixel belongs to
        // one stroke only.
        row += 20;
    }
}

TEST_F(DoodleCanvasTest, ArrowBarbsLieTwentyDegreesBesideTheShaft)
{
    struct Case {
        QPoint from, to;
        POINT barb1, barb2;
    };
    // The numbers fit barbs 15 long: 15 cos 20° is about 14 back along the shaft and 15 sin 20°
    // about 5 to each side, so a tip at (100, 0) gives (86, -5) and (86, 5). A shaft of no length
    // is treated as pointing right.
    for (const Case& c : {Case{{0, 0}, {100, 0}, {86, -5}, {86, 5}}, Case{{0, 0}, {0, 100}, {5, 86}, {-5, 86}},
                          Case{{30, 40}, {30, 40}, {16, 35}, {16, 45}}}) {
        POINT b1{}, b2{};
        DoodleCanvas::CalcArrowHead(c.from.x(), c.from.y(), c.to.x(), c.to.y(), &b1, &b2);
        EXPECT_EQ(b1.x, c.barb1.x);
        EXPECT_EQ(b1.y, c.barb1.y);
        EXPECT_EQ(b2.x, c.barb2.x);
        EXPECT_EQ(b2.y, c.barb2.y);
    }
}

TEST_F(DoodleCanvasTest, APolygonClosesOnlyWithinLineWidthPlusTwoOfItsFirstPoint)
{
    struct Case {
        int offset;
        bool closes;
    };
    // The distance is taken for each axis alone: an offset of 3 both ways is over 4 pixels away in
    // a straight line and still closes, with a line width of 1 plus 2.
    for (const Case& c : {Case{3, true}, Case{-3, true}, Case{4, false}}) {
        DoodleCanvas fresh(200, 100);
        fresh.Command(kDoodlePolygon, 0);
        // A filled polygon makes the closing visible: (70, 40) lies inside the triangle and turns
        // green only once the outline is closed.
        fresh.Command(kDoodleSetShapeFill, 2);
        fresh.SetBackColor(RGB(0, 255, 0));
        Drag(fresh, QPoint(20, 20), QPoint(120, 20));
        fresh.OnMouseDown(Left(120, 20));
        fresh.OnMouseMove(Left(70, 80));
        fresh.OnMouseUp(Up(70, 80));
        fresh.OnMouseDown(Left(70, 80));
        fresh.OnMouseMove(Left(20 + c.offset, 20 + c.offset));
        fresh.OnMouseUp(Up(20 + c.offset, 20 + c.offset));
        EXPECT_EQ(fresh.Committed().pixel(70, 40) == 0xFF00FF00, c.closes) << c.offset;
    }
}

TEST_F(DoodleCanvasTest, ASprayBurstStaysInsideItsCircle)
{
    board.Command(kDoodleSpray, 0);
    // The press alone must spray. The button is not released, so the burst is looked for on the
    // screen picture.
    board.OnMouseDown(Left(100, 50));
    EXPECT_LE(CountPixels(board.Screen(), kBlack), 101);
    EXPECT_GT(CountPixels(board.Screen(), kBlack), 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (board.Screen().pixel(x, y) == kBlack) {
                // The limit of 25 is a radius of 5 squared, measured from the pressed point.
                EXPECT_LE((x - 100) * (x - 100) + (y - 50) * (y - 50), 25);
            }
}

TEST_F(DoodleCanvasTest, FillAndShapesPaintWithTheirColours)
{
    board.SetForeColor(RGB(255, 0, 0));
    board.Command(kDoodleRectangle, 0);
    Drag(board, QPoint(20, 20), QPoint(80, 60));
    EXPECT_EQ(board.Committed().pixel(20, 40), 0xFFFF0000);
    EXPECT_EQ(board.Committed().pixel(50, 40), kWhite);
    board.SetForeColor(RGB(0, 0, 255));
    board.Command(kDoodleFill, 0);
    // The fill starts inside the red outline, which has to be closed to hold it; (150, 80) lies
    // outside and shows whether it leaked.
    board.OnMouseDown(Left(50, 40));
    board.OnMouseUp(Up(50, 40));
    EXPECT_EQ(board.Committed().pixel(50, 40), 0xFF0000FF);
    EXPECT_EQ(board.Committed().pixel(150, 80), kWhite);
    board.Command(kDoodleInvert, 0);
    EXPECT_EQ(board.Committed().pixel(150, 80), kBlack);
}

TEST_F(DoodleCanvasTest, AClickOpensATextBoxOfFiveCharactersThatCommitsIntoThePicture)
{
    board.Command(kDoodleText, 0);
    board.OnMouseDown(Left(20, 20));
    board.OnMouseUp(Up(20, 20));
    const QSize a = board.CharSize();
    EXPECT_EQ(host.editorShown, 1);
    // A click without a drag gives no size, so the box is made five characters wide and one high.
    EXPECT_EQ(host.editorBox.right - host.editorBox.left, 5 * a.width());
    EXPECT_EQ(host.editorBox.bottom - host.editorBox.top, a.height());
    // Taken while the editor is open, so it also stands for the picture without any trace of the
    // box.
    const QImage before = board.Committed();
    host.text = QStringLiteral("Hi");
    const int undo = board.UndoCount();
    board.OnMouseDown(Left(150, 80));
    board.OnMouseUp(Up(150, 80));
    EXPECT_EQ(board.UndoCount(), undo + 1);
    EXPECT_NE(board.Committed(), before);
    EXPECT_GE(host.editorHidden, 1);
    board.Command(kDoodleUndo, 0);
    // The whole text is one undo step, and undoing it restores the picture exactly.
    EXPECT_EQ(board.Screen(), before);
}

TEST_F(DoodleCanvasTest, AnEmptyOpaqueTextBoxLeavesItsBackgroundWithoutUndoLevel)
{
    board.SetBackColor(RGB(0, 255, 0));
    board.Command(kDoodleSetTextFill, 2);
    board.Command(kDoodleText, 0);
    Drag(board, QPoint(20, 20), QPoint(80, 50));
    const int undo = board.UndoCount();
    host.cursor = QPoint(150, 90);
    board.CommitPending();
    // An empty box adds no undo level, yet its opaque background stays on the screen: (50, 35) is
    // the middle of the dragged box.
    EXPECT_EQ(board.UndoCount(), undo);
    EXPECT_EQ(board.Screen().pixel(50, 35), 0xFF00FF00);
}

TEST_F(DoodleCanvasTest, SavedBoardIsA24BitBitmapWhoseLengthIsItsHeaderSize)
{
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath(QStringLiteral("board.bmp")).toStdString();
    ASSERT_TRUE(board.WriteBmpFile(path));
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A bitmap's file header of 14 bytes and information header of 40 come first, and the reads
    // below need them to be present.
    ASSERT_GE(bytes.size(), 54);
    std::uint32_t size = 0;
    std::uint16_t bits = 0;
    // The file length is stored at offset 2 and the bits per pixel at offset 28. Copying the bytes
    // avoids reading a number through a pointer that may not be aligned for it.
    std::memcpy(&size, bytes.constData() + 2, 4);
    std::memcpy(&bits, bytes.constData() + 28, 2);
    EXPECT_EQ(size, static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(bits, 24);
    // The folder does not exist, so the write must report failure.
    EXPECT_FALSE(board.WriteBmpFile(folder.path().toStdString() + "/missing/board.bmp"));
}

}  // namespace
