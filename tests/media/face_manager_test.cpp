// The face manager: faces renamed, reordered and deleted only when "确定" saves them, packs exported
// and imported, and a damaged pack refused with the faces left as they were.
#include "media/face_manager_dlg.h"

#include "common/data_folders.h"
#include "common/gif_writer.h"
#include "common/picture_files.h"
#include "controls/dialog_fields.h"
#include "desktop/file_dialog.h"
#include "media/custom_faces.h"
#include "media/edit_face_dlg.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "support/test_folder.h"
#include "controls/modal_answer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace {

// Starts each test with three faces in the index, red, green and blue in that order, and with
// prompts that are recorded in boxes and answered OK, so no test waits for a user.
class FaceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = FreshTestFolder();
        CreateDataFolders(work);
        EnsureFaceIndex(work);
        for (QColor colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
            QImage image(12, 12, QImage::Format_RGB32);
            image.fill(colour);
            ASSERT_TRUE(WriteFileAtomically(work + "/face.gif", EncodeAnimatedGif({image}, 0)));
            ASSERT_TRUE(AddCustomFace(work, {0, work + "/face.gif"}));
        }
        SetPromptScript([this](const PromptRecord& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The scripts outlive the test while the prompt one captures this fixture, so they are
        // emptied before it goes.
        SetPromptScript({});
        SetSaveFileScript({});
        SetOpenPathsScript({});
    }

    // Reads the tips from the index file on disk and not from the dialog, so the result tells what
    // has been saved so far.
    std::vector<std::string> Tips() const
    {
        FaceIndex index;
        ReadFaceIndex(FaceIndexPathOf(work), index);
        std::vector<std::string> tips;
        for (const CustomFaceRecord& face : index.faces) tips.push_back(face.tip);
        return tips;
    }
    static void Click(CFaceManagerDlg& manager, int id)
    {
        static_cast<QPushButton*>(DialogControl(&manager, id))->click();
    }
    static void Select(CFaceManagerDlg& manager, int row)
    {
        // The old selection is cleared first, so the buttons act on exactly one row.
        manager.m_list->clearSelection();
        manager.m_list->topLevelItem(row)->setSelected(true);
    }

    std::string work;
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(FaceManagerTest, ChangesAreWrittenOnlyByOk)
{
    CFaceManagerDlg manager(work);
    const std::vector<std::string> before = Tips();
    ASSERT_EQ(manager.m_list->topLevelItemCount(), 3);
    Select(manager, 0);
    // The answer is set up before the click: the edit dialog runs modally, and the click returns
    // only once it is closed.
    AnswerNextModal<CEditFaceDlg>([](CEditFaceDlg* dialog) {
        SetEditText(dialog->m_nameEdit, "红");
        static_cast<QPushButton*>(DialogControl(dialog, IDOK))->click();
    });
    Click(manager, 1001);  // 修改
    Click(manager, 1004);  // 下移
    // After the rename and the move down the order is green, 红, blue. Row 2 is therefore blue, and
    // deleting it leaves green and 红.
    Select(manager, 2);
    Click(manager, 1002);  // 删除
    EXPECT_EQ(manager.m_list->topLevelItemCount(), 2);
    EXPECT_EQ(Tips(), before);  // nothing written yet
    // The list shows two rows by now, but the deleted face's record is still read from m_faces at
    // index 2. Its id is taken before OK, for the check that the picture file is gone.
    const DWORD deleted = manager.m_faces[2].id;
    Click(manager, 1005);  // 确定
    EXPECT_EQ(Tips(), (std::vector<std::string>{before[1], "红"}));
    EXPECT_FALSE(PathExists(GetPictureFilePath(work, deleted, kPictureGif, FALSE, "CustomFace")));
}

TEST_F(FaceManagerTest, PackExportedAndImportedAndADamagedOneRefused)
{
    const std::string pack = work + "/mine.tcf";
    {
        CFaceManagerDlg manager(work);
        Select(manager, 1);
        // The chosen name has no extension, yet the pack is read back from mine.tcf: the manager
        // adds it.
        SetSaveFileScript([&](const SaveFileRequest&) { return std::optional<std::string>(work + "/mine"); });
        Click(manager, 1007);  // the selected face only
        EXPECT_EQ(boxes, std::vector<std::string>{"成功导出 1 个表情!"});
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(pack, bytes));
    // A pack ends with its last picture, so losing ten bytes cuts that picture short and leaves
    // the heads before it whole.
    ASSERT_TRUE(WriteFileAtomically(work + "/broken.tcf", bytes.substr(0, bytes.size() - 10)));

    const std::vector<std::string> before = Tips();
    CFaceManagerDlg manager(work);
    boxes.clear();
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{work + "/broken.tcf"}; });
    Click(manager, 1008);
    EXPECT_EQ(boxes, std::vector<std::string>{"导入失败, 文件格式不正确!"});
    EXPECT_EQ(Tips(), before);

    boxes.clear();
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{pack}; });
    Click(manager, 1008);
    EXPECT_EQ(boxes, std::vector<std::string>{"成功导入!成功导入 1 个表情"});
    EXPECT_EQ(manager.m_list->topLevelItemCount(), 4);  // its id was taken: a new one
    // The index on disk has the fourth face although OK was not clicked: an import is written at
    // once, unlike the edits in the other test.
    EXPECT_EQ(Tips().size(), 4u);
}
