// The face picker popup: its pages of built-in and custom faces, picking by mouse and by keyboard,
// turning pages, and reading face.xml again only when it changed.
#include "media/face_picker_dlg.h"

#include "common/data_folders.h"
#include "common/gif_writer.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "media/custom_faces.h"
#include "media/face_index.h"
#include "platform/file_system.h"
#include "support/pump_events.h"
#include "support/shown_tooltip.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

namespace {

class FacePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = FreshTestFolder();
        CopyStringN(settings.SYSWORKDIR_STR, work.c_str(), sizeof settings.SYSWORKDIR_STR);
        CreateDataFolders(work);
        picker.m_pSettings = &settings;
        picker.m_art = {[](int) {
                            QImage face(20, 20, QImage::Format_RGB32);
                            face.fill(Qt::yellow);
                            return face;
                        },
                        [](int) { return EncodeAnimatedGif({QImage(4, 4, QImage::Format_RGB32)}, 0); }};
        picker.m_callback = [this](const std::string& path, int index) { picks.emplace_back(path, index); };
    }

    // Custom faces added from a small green BMP file.
    void AddFaces(int count)
    {
        QImage green(10, 10, QImage::Format_RGB32);
        green.fill(Qt::green);
        const std::string source = work + "/green.bmp";
        green.save(QString::fromStdString(source), "BMP");
        EnsureFaceIndex(work);
        for (int i = 0; i < count; ++i) ASSERT_TRUE(AddCustomFace(work, {0, source}));
    }

    void Show()
    {
        picker.LoadFaces();
        picker.PopupAt(QRect(500, 500, 48, 25));
        PumpFor(std::chrono::milliseconds(20));
    }

    void ClickCell(int cell, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint point(25 * (cell % 16) + 12, 25 * (cell / 16) + 12);
        // The mouse comes from the strip, which keeps the hovered cell: a move to where it already is
        // would bring no event.
        QTest::mouseMove(&picker, QPoint(240, 215));
        QTest::mouseMove(&picker, point);
        QTest::mouseClick(&picker, button, Qt::NoModifier, point);
    }

    std::string work;
    CSettings settings{0, 0};
    CFacePickerDlg picker;
    std::vector<std::pair<std::string, int>> picks;
};

}  // namespace

TEST_F(FacePickerTest, FirstOpeningMakesTheIndexAndTheBuiltinFaceFiles)
{
    Show();
    EXPECT_TRUE(PathExists(FaceIndexPathOf(work)));
    EXPECT_TRUE(PathExists(CustomFaceFolderOf(work) + "/96.gif"));
    EXPECT_EQ(picker.PageCount(), 1);
    // Built-in faces are drawn from the owner's artwork, the custom half of page 1 is empty.
    EXPECT_EQ(picker.BackBuffer().pixelColor(12, 12), QColor(Qt::yellow));
    EXPECT_EQ(picker.BackBuffer().pixelColor(12, 25 * 6 + 12), QColor(Qt::white));
    ClickCell(17);
    ClickCell(96);  // no custom face there
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], std::make_pair(std::string(), 17));
}

TEST_F(FacePickerTest, CustomFacesFillPageOneThenPageTwo)
{
    AddFaces(33);
    Show();
    const std::vector<DWORD> ids = picker.Ids();
    ASSERT_EQ(ids.size(), 33u);
    EXPECT_EQ(picker.PageCount(), 2);
    EXPECT_EQ(picker.BackBuffer().pixelColor(12, 25 * 6 + 12), QColor(Qt::green));
    ClickCell(96);
    ClickCell(127);
    // Page 2 starts with the 33rd face; the previous page of page 1 is the last one.
    QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(336, 212));
    EXPECT_EQ(picker.Page(), 2);
    ClickCell(0);
    ClickCell(1);  // empty
    QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(376, 212));
    EXPECT_EQ(picker.Page(), 1);
    ASSERT_EQ(picks.size(), 3u);
    const std::string folder = CustomFaceFolderOf(work) + "/";
    char name[16];
    for (const auto& [pick, position] : {std::pair{0, 0}, std::pair{1, 31}, std::pair{2, 32}}) {
        std::snprintf(name, sizeof name, "%08x.bmp", ids[position]);
        EXPECT_EQ(picks[pick], std::make_pair(folder + name, -1)) << pick;
    }
}

// A face's name shows as a teal tip over its cell.
TEST_F(FacePickerTest, AFacesTipIsTeal)
{
    Show();
    EXPECT_FALSE(RestPointerAt(picker, QPoint(12, 12)).isEmpty());
    EXPECT_TRUE(ShownTipDrawsIn(QColor(0, 128, 128)));
    QToolTip::hideText();
}

TEST_F(FacePickerTest, KeyboardMovesTheFramePicksAndTurnsPages)
{
    AddFaces(40);
    Show();
    QTest::keyClick(&picker, Qt::Key_Right);  // cell 0
    QTest::keyClick(&picker, Qt::Key_Right);
    QTest::keyClick(&picker, Qt::Key_Down);
    EXPECT_EQ(picker.Hover(), 17);
    QTest::keyClick(&picker, Qt::Key_Return);
    QTest::keyClick(&picker, Qt::Key_PageDown);
    EXPECT_EQ(picker.Page(), 2);
    QTest::keyClick(&picker, Qt::Key_PageDown);
    EXPECT_EQ(picker.Page(), 1);
    QTest::keyClick(&picker, Qt::Key_PageUp);
    EXPECT_EQ(picker.Page(), 2);
    QTest::keyClick(&picker, Qt::Key_Up);  // cell 1: the 34th face on page 2
    QTest::keyClick(&picker, Qt::Key_Space);
    QTest::keyClick(&picker, Qt::Key_Up);  // row 0 up wraps to row 7: cell 113, empty on page 2
    QTest::keyClick(&picker, Qt::Key_Space);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0].second, 17);
    EXPECT_EQ(GetPathTitle(picks[1].first), picks[1].first.substr(picks[1].first.size() - 12, 8));
    EXPECT_EQ(std::stoul(GetPathTitle(picks[1].first), nullptr, 16), picker.Ids()[33]);
    QTest::keyClick(&picker, Qt::Key_Escape);
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(FacePickerTest, IndexIsReadAgainOnlyWhenItsTimeChanged)
{
    AddFaces(2);
    Show();
    ASSERT_EQ(picker.Ids().size(), 2u);
    const std::string index = FaceIndexPathOf(work);
    const std::int64_t loaded = QFileInfo(QString::fromStdString(index)).lastModified().toSecsSinceEpoch();
    FaceIndex faces;
    ReadFaceIndex(index, faces);
    faces.faces.pop_back();
    WriteFaceIndex(index, faces.faces);
    SetLastWriteTime(index, loaded);
    picker.LoadFaces();
    // Written within the same second as the last load: not noticed.
    EXPECT_EQ(picker.Ids().size(), 2u) << "same second";
    SetLastWriteTime(index, loaded + 5);
    picker.LoadFaces();
    EXPECT_EQ(picker.Ids().size(), 1u);
}
