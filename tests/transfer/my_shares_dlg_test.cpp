// The my-shares dialog as the user drives it: items added by the folder and file dialogs and by a drop,
// ticked rows deleted after the question, OK storing the list and Cancel leaving it; and the share
// password dialog refusing a wrong old password or a repetition that differs.
#include "common/settings.h"
#include "common/share_password.h"
#include "controls/dialog_fields.h"
#include "controls/skinned_list.h"
#include "desktop/file_dialog.h"
#include "platform/message_box.h"
#include "transfer/my_shares_dlg.h"
#include "transfer/share_password_dlg.h"
#include "support/config_home.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QTimer>
#include <QUrl>
#include <QCoreApplication>
#include <QDropEvent>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

class MySharesDlgTest : public ::testing::Test {
protected:
    MySharesDlgTest()
    {
        settings.Load();
        root = FreshTestFolder();
        for (const char* folder : {"pub", "docs"}) fs::create_directories(root + "/" + folder);
        std::ofstream(root + "/a.txt") << "data";
        SetPromptScript([this](const PromptRecord& box) {
            boxes.push_back(box.text);
            return IDYES;
        });
    }
    ~MySharesDlgTest() override
    {
        SetPromptScript({});
        SetOpenPathsScript({});
    }

    void Click(QWidget* dialog, int id) { static_cast<QPushButton*>(DialogControl(dialog, id))->click(); }

    // Runs the dialog modally while steps act on it; its answer.
    template <class Dialog>
    int Run(Dialog& dialog, const std::function<void()>& steps)
    {
        QTimer::singleShot(0, &dialog, steps);
        return dialog.DoModal();
    }

    std::vector<std::string> Paths(const CMySharesDlg& dialog) const
    {
        std::vector<std::string> paths;
        for (int row = 0; row < dialog.List()->GetItemCount(); ++row) paths.push_back(dialog.List()->GetItemText(row, 4));
        return paths;
    }

    FreshConfigHome home;
    CSettings settings{0, 0};
    std::string root;
    std::vector<std::string> boxes;
};

TEST_F(MySharesDlgTest, ItemsAddedByDialogsAndDropsAreStoredOnOkWithNewIds)
{
    settings.FileShareNo = 0;
    std::snprintf(settings.FileShareInfo, sizeof settings.FileShareInfo, "12::%s/pub", root.c_str());
    SetOpenPathsScript([this](bool folder) {
        return folder ? std::vector<std::string>{root + "/docs", root + "/pub"} : std::vector<std::string>{root + "/a.txt"};
    });
    CMySharesDlg dialog(&settings);
    std::vector<std::string> shown;
    const int answer = Run(dialog, [&] {
        Click(&dialog, 1145);
        Click(&dialog, 1146);
        // Dropping a listed folder adds nothing.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(root + "/docs"))});
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &drop);
        shown = Paths(dialog);
        EXPECT_EQ(dialog.List()->GetItemText(2, 1), "文件");
        EXPECT_EQ(dialog.List()->GetItemText(0, 1), "目录");
        EXPECT_EQ(dialog.List()->GetItemText(0, 2), "");
        // Each row shows its type's icon (the folder image where the desktop has none).
        for (int row = 0; row < dialog.List()->GetItemCount(); ++row)
            EXPECT_FALSE(dialog.List()->item(row, 0)->icon().isNull()) << row;
        dialog.OnOK();
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{root + "/pub", root + "/docs", root + "/a.txt"}));
    EXPECT_EQ(std::string(settings.FileShareInfo),
              "12::" + root + "/pub||13::" + root + "/docs||14::" + root + "/a.txt");
    EXPECT_EQ(settings.FileShareNo, 15);
    EXPECT_EQ(boxes, std::vector<std::string>{"设置成功！"});
    CSettings stored{0, 0};
    stored.Load();
    EXPECT_EQ(std::string(stored.FileShareInfo), std::string(settings.FileShareInfo));
}

// A share that is not served says why in its row; adding it again where it is now pins it again, and
// OK stores the new pins.
TEST_F(MySharesDlgTest, ARefusedShareSaysWhyInItsRowUntilAddedAgain)
{
    fs::create_directories(root + "/team/pub");
    std::snprintf(settings.FileShareInfo, sizeof settings.FileShareInfo, "1::%s/team/pub||2::/", root.c_str());
    ASSERT_TRUE(WriteSharePins(settings.xmlPath, PinUnpinnedShares(settings.FileShareInfo, "")));
    fs::rename(root + "/team", root + "/team.old");
    fs::create_directories(root + "/team/pub");
    SetOpenPathsScript([this](bool) { return std::vector<std::string>{root + "/team/pub"}; });
    CMySharesDlg dialog(&settings);
    std::vector<std::string> before;
    std::string after;
    Run(dialog, [&] {
        for (int row = 0; row < dialog.List()->GetItemCount(); ++row) before.push_back(dialog.List()->GetItemText(row, 3));
        Click(&dialog, 1145);
        after = dialog.List()->GetItemText(0, 3);
        dialog.OnOK();
    });
    EXPECT_EQ(before, (std::vector<std::string>{
                          "已停止提供：它路径上的一个文件夹已不是添加共享时的那个（被移走或替换）（重新添加它即可恢复）",
                          "已停止提供：根文件夹不能共享"}));
    EXPECT_EQ(after, "共享中");
    const std::vector<LocalShare> stored = ParseLocalShares(settings.FileShareInfo, ReadSharePins(settings.xmlPath));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(RefusalOf(stored[0]), ShareRefusal::kNone);
}

TEST_F(MySharesDlgTest, TickedRowsGoAfterTheQuestionAndCancelKeepsTheStoredList)
{
    const std::string stored = "1::" + root + "/pub||2::" + root + "/a.txt";
    std::snprintf(settings.FileShareInfo, sizeof settings.FileShareInfo, "%s", stored.c_str());
    CMySharesDlg dialog(&settings);
    std::vector<std::string> left;
    Run(dialog, [&] {
        Click(&dialog, 1147);  // nothing ticked
        Click(&dialog, 1150);  // all ticked
        dialog.List()->SetCheck(1, FALSE);
        Click(&dialog, 1147);
        left = Paths(dialog);
        dialog.reject();
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{"您还没有选择要从列表中删除的文件(夹)",
                                               "您是否真有要从列表中删除选择的这 1 个文件(夹)?"}));
    EXPECT_EQ(left, std::vector<std::string>{root + "/a.txt"});
    EXPECT_EQ(std::string(settings.FileShareInfo), stored);
}

TEST_F(MySharesDlgTest, ThePasswordChangesOnlyWithTheRightOldOneAndTheNewTypedTwiceAlike)
{
    std::snprintf(settings.FileSharePwd, sizeof settings.FileSharePwd, "%s", ScrambleSharePassword("old").c_str());
    CSharePasswordDlg dialog;
    dialog.m_pSettings = &settings;
    const auto type = [&](const char* old, const char* fresh, const char* repeated) {
        SetEditText(static_cast<QLineEdit*>(DialogControl(&dialog, 1149)), old);
        SetEditText(static_cast<QLineEdit*>(DialogControl(&dialog, 1079)), fresh);
        SetEditText(static_cast<QLineEdit*>(DialogControl(&dialog, 1080)), repeated);
        dialog.OnOK();
    };
    const int answer = Run(dialog, [&] {
        EXPECT_FALSE(static_cast<QLineEdit*>(DialogControl(&dialog, 1149))->isReadOnly());
        EXPECT_EQ(static_cast<QLineEdit*>(DialogControl(&dialog, 1079))->echoMode(), QLineEdit::Password);
        type("old", "new", "neW");
        type("wrong", "new", "new");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(std::string(settings.FileSharePwd), ScrambleSharePassword("old"));
        type("old", "new", "new");
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(boxes, (std::vector<std::string>{"两次新密码输入不一致，请重新输入！", "旧密码输入错误，请重新输入！",
                                               "密码修改成功！"}));
    EXPECT_EQ(std::string(settings.FileSharePwd), ScrambleSharePassword("new"));

    // Without a password set, the old one is not asked.
    settings.FileSharePwd[0] = '\0';
    CSharePasswordDlg fresh;
    fresh.m_pSettings = &settings;
    Run(fresh, [&] {
        EXPECT_TRUE(static_cast<QLineEdit*>(DialogControl(&fresh, 1149))->isReadOnly());
        fresh.reject();
    });
}

// A list too long for the store names what was left out; a store that cannot be written says so, and
// a password that was not stored does not take effect.
TEST_F(MySharesDlgTest, LeftOutItemsAndFailedSavesAreTold)
{
    const std::string folder = root + "/" + std::string(200, 'd');
    std::vector<std::string> added;
    for (int i = 0; i < 120; ++i) {
        added.push_back(folder + "/" + std::string(100, 'f') + std::to_string(i));
        fs::create_directories(added.back());
    }
    SetOpenPathsScript([&](bool) { return added; });
    // The stored shares and password of earlier tests stay behind in the process's registry.
    settings.FileShareInfo[0] = '\0';
    settings.FileSharePwd[0] = '\0';
    CMySharesDlg dialog(&settings);
    Run(dialog, [&] {
        Click(&dialog, 1145);
        dialog.OnOK();
    });
    ASSERT_EQ(boxes.size(), 1u);
    const std::string stored = settings.FileShareInfo;
    const std::size_t kept = std::count(stored.begin(), stored.end(), '|') / 2;
    ASSERT_LT(kept, added.size());
    EXPECT_EQ(boxes[0].rfind("设置成功！\r\n\r\n共享列表太长，以下 " + std::to_string(added.size() - kept) + " 项没有保存", 0), 0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find(added[kept] + "\r\n"), std::string::npos) << "the first item left out is named";
    EXPECT_EQ(stored.find(added[kept]), std::string::npos);
    EXPECT_NE(boxes[0].find("另有 " + std::to_string(added.size() - kept - 10) + " 项"), std::string::npos);

    // The settings file cannot be written where a file stands in place of its folder.
    settings.useXml = TRUE;
    std::snprintf(settings.xmlPath, sizeof settings.xmlPath, "%s/a.txt/settings.xml", root.c_str());
    boxes.clear();
    CMySharesDlg failing(&settings);
    Run(failing, [&] { failing.OnOK(); });
    EXPECT_EQ(boxes, std::vector<std::string>{"设置失败！"});

    boxes.clear();
    CSharePasswordDlg password;
    password.m_pSettings = &settings;
    Run(password, [&] {
        SetEditText(static_cast<QLineEdit*>(DialogControl(&password, 1079)), "new");
        SetEditText(static_cast<QLineEdit*>(DialogControl(&password, 1080)), "new");
        password.OnOK();
        if (password.isVisible()) password.reject();
    });
    EXPECT_EQ(boxes, std::vector<std::string>{"密码修改失败！"});
    EXPECT_STREQ(settings.FileSharePwd, "") << "the shares stay open as before";
}

}  // namespace
