// The progress window of the face loops: its text, a cancel heard once, and its owner enabled again
// however it goes.
#include "media/face_progress_dlg.h"

#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <QPushButton>

TEST(FaceProgressTest, TextCancelAndOwner)
{
    QWidget owner;
    owner.show();
    {
        CFaceProgressDlg progress("导入");
        progress.SetRange(0, 5);
        progress.Create(&owner);
        EXPECT_FALSE(owner.isEnabled());
        const std::pair<int, const char*> cases[] = {
            {0, "正在导入第 0 个表情，共 5 个 (0%)"}, {5, "正在导入第 5 个表情，共 5 个 (100%)"},
            {7, "正在导入第 7 个表情，共 5 个 (40%)"}};  // past the end the percentage wraps
        for (const auto& [pos, text] : cases) {
            progress.SetPos(pos);
            EXPECT_EQ(progress.Text(), GbkToQString(text)) << pos;
        }
        auto* cancel = progress.findChild<QPushButton*>(QStringLiteral("2"));
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        cancel->click();
        EXPECT_TRUE(progress.IsCancelled());
        EXPECT_FALSE(progress.IsCancelled());
        // Left without DestroyWindow: the owner comes back with the object's end.
    }
    EXPECT_TRUE(owner.isEnabled());
}
