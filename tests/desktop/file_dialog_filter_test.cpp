// The stored "description|patterns|...||" filters as Qt's file dialogs read them, and where they open.
#include "desktop/file_dialog.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(FileDialogFilter, EachFilterEndsWithAllOfItsPatterns)
{
    struct Case {
        const char* stored;
        const char* qt;
    };
    const Case cases[] = {
        {"BMP files(*.bmp)|*.bmp||", "BMP files(*.bmp)"},
        {"JPG(*.jpg);BMP(*.bmp)|*.jpg;*.bmp||", "JPG(*.jpg);BMP(*.bmp) (*.jpg *.bmp)"},
        {"Skins|*.skn|All|*.*||", "Skins (*.skn);;All (*.*)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(QtFileDialogFilter(c.stored).toStdString(), c.qt) << c.stored;
}

}  // namespace

namespace {

// The dialogs open in the folder the user last chose while it is there, else at home, with only the
// default's own name suggested.
TEST(DialogStartPath, TheLastFolderWhileItExistsElseHome)
{
    const QString home = QDir::homePath();
    const std::string last = QStringToGbk(home) + "/下载";
    ASSERT_TRUE(QDir(home).mkpath(GbkToQString("下载")));
    struct Case {
        std::string lastFolder;
        std::string defaultName;
        QString start;
    };
    const Case cases[] = {
        {last, "", GbkToQString(last)},
        {last, "报告.txt", GbkToQString(last + "/报告.txt")},
        {last, "/usr/share/tovik/pictures/1.bmp", GbkToQString(last + "/1.bmp")},
        {last, "../../etc/passwd", GbkToQString(last + "/passwd")},
        {QStringToGbk(home) + "/gone", "a.txt", home + "/a.txt"},
        {"", "", home},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogStartPath(c.lastFolder, c.defaultName), c.start) << c.lastFolder << " " << c.defaultName;
}

// A folder picked to send or share from is not where the dialogs that save start: each kind keeps its
// own last folder, and the kept save folder (the settings' in the program) is the saving dialogs' alone.
TEST(DialogStartPath, PickingAndSavingDialogsKeepTheirOwnLastFolder)
{
    std::string kept = "/srv/saved";
    SetDialogFolderMemory({[&kept] { return kept; }, [&kept](const std::string& folder) { kept = folder; }});
    RememberDialogFolder(false, "/srv/share");
    EXPECT_EQ(DialogLastFolder(false), "/srv/share");
    EXPECT_EQ(DialogLastFolder(true), "/srv/saved");
    EXPECT_EQ(kept, "/srv/saved");
    RememberDialogFolder(true, "/srv/received");
    EXPECT_EQ(kept, "/srv/received");
    EXPECT_EQ(DialogLastFolder(false), "/srv/share");
    SetDialogFolderMemory({});
}

}  // namespace

