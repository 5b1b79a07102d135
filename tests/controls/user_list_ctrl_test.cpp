/*
 * Checks the user list control: how a digit string becomes columns, how rows, widths, check boxes
 * and icons follow that column order, and how dropped files reach the user of a row. Digit d in
 * the order string stands for field d - 1, and texts and widths are indexed by field, not by
 * column. UserListTest shows a list with the order "162", and UserListDropTest adds rows, files on
 * disk and a recording panel to it. Drops are sent as Qt events to the viewport, and the result is
 * read from the panel's recorded calls.
 */
#include "controls/user_list_ctrl.h"

#include "controls/dropped_files.h"
#include "controls/skinned_header.h"
#include "controls/user_list_columns.h"
#include "fake_app_links.h"
#include "platform/text_encoding.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

#include <fstream>

namespace {

// One order string with the captions and widths expected from it, both listed by column from the
// left.
struct ColumnCase {
    std::string order;
    std::vector<std::string> captions;
    std::vector<int> widths;
};

class ColumnOrderTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnOrderTest, BuildsTheColumnsOfTheString)
{
    const ColumnCase& c = GetParam();
    CUserListCtrl list;
    list.SetColumns(c.order);
    // Asserted rather than expected, because the loop below indexes captions and widths by column.
    ASSERT_EQ(list.columnCount(), static_cast<int>(c.captions.size()));
    for (int column = 0; column < list.columnCount(); ++column) {
        EXPECT_EQ(QStringToGbk(list.horizontalHeaderItem(column)->text()), c.captions[column]) << column;
        EXPECT_EQ(list.columnWidth(column), c.widths[column]) << column;
        EXPECT_TRUE(list.horizontalHeaderItem(column)->textAlignment() & Qt::AlignLeft);
    }
}

// The 150-wide columns come only with the exact order "123456"; "1234567" gives the same six
// captions but widths of 100. In "1a3" the letter yields no column, so two remain, and "44" shows
// that a repeated digit gives a repeated column.
INSTANTIATE_TEST_SUITE_P(
    Orders, ColumnOrderTest,
    ::testing::Values(ColumnCase{"123456",
                                 {"用户名", "主机", "登录名", "组名", "自定义组名", "IP地址"},
                                 {100, 100, 100, 150, 150, 100}},
                      ColumnCase{"654321",
                                 {"IP地址", "自定义组名", "组名", "登录名", "主机", "用户名"},
                                 {100, 100, 100, 100, 100, 100}},
                      ColumnCase{"1a3", {"用户名", "登录名"}, {100, 100}}, ColumnCase{"", {}, {}},
                      ColumnCase{"44", {"组名", "组名"}, {100, 100}},
                      ColumnCase{"1234567",
                                 {"用户名", "主机", "登录名", "组名", "自定义组名", "IP地址"},
                                 {100, 100, 100, 100, 100, 100}}));

// The second call puts its column at the left and leaves the earlier two in place, giving 3
// columns. Field lookup then knows only the latest string: field 5 is found at column 0, while
// field 0 gives -1 although its column is still there.
TEST(UserListColumnsTest, NewColumnsGoInFrontOfOldOnesAndOnlyTheyAreRemembered)
{
    CUserListCtrl list;
    list.SetColumns("12");
    list.SetColumns("6");
    ASSERT_EQ(list.columnCount(), 3);
    EXPECT_EQ(QStringToGbk(list.horizontalHeaderItem(0)->text()), "IP地址");
    EXPECT_EQ(list.ColumnOfField(5), 0);
    EXPECT_EQ(list.ColumnOfField(0), -1);
}

class UserListTest : public ::testing::Test {
protected:
    UserListTest()
    {
        list.resize(400, 300);
        list.SetColumns("162");  // user name, IP address, host
        list.show();
    }
    // Indexed by field number: texts[5] is the address, which the order "162" shows in column 1.
    const std::vector<std::string> texts{"张三", "host1", "zhang", "组", "自定义", "10.0.0.1"};
    CUserListCtrl list;
};

TEST_F(UserListTest, ColumnOfFieldFollowsTheOrder)
{
    EXPECT_EQ(list.ColumnOfField(0), 0);
    EXPECT_EQ(list.ColumnOfField(5), 1);
    EXPECT_EQ(list.ColumnOfField(1), 2);
    // Fields 2 to 4 exist but are not in "162"; -1 and 6 lie outside the field range. Both kinds
    // give -1.
    for (int field : {2, 3, 4, -1, 6})
        EXPECT_EQ(list.ColumnOfField(field), -1) << field;
}

TEST_F(UserListTest, SetRowPutsEachShownFieldInItsColumn)
{
    // The second argument is the last field to fill, so 5 needs six texts. On success SetRow
    // returns that same number; the last argument is the row's image index.
    EXPECT_EQ(list.SetRow(0, 5, &texts, 2), 5);
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), "张三");
    EXPECT_EQ(list.GetItemText(0, 1), "10.0.0.1");
    EXPECT_EQ(list.GetItemText(0, 2), "host1");

    // A row index beyond the list goes at the end; an earlier index in front.
    EXPECT_EQ(list.SetRow(9, 1, &texts, 0), 1);
    const std::vector<std::string> other{"李四", "host2"};
    // SetRow inserts and does not overwrite: this row goes in front of the two already there,
    // which move to rows 1 and 2.
    EXPECT_EQ(list.SetRow(0, 1, &other, 0), 1);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "李四");
    EXPECT_EQ(list.GetItemText(0, 1), "");  // field 5 was not asked for
    EXPECT_EQ(list.GetItemText(2, 2), "host1");
}

// A failed call returns one more than the last field asked for: last field 2 needs three texts,
// only two are given, and the result is 3. A null vector with last field 0 likewise gives 1.
// Callers can tell failure by comparing the result with the argument they passed.
TEST_F(UserListTest, SetRowWithTooFewTextsChangesNothing)
{
    const std::vector<std::string> two{"a", "b"};
    EXPECT_EQ(list.SetRow(0, 2, &two, 1), 3);
    EXPECT_EQ(list.SetRow(0, 0, nullptr, 1), 1);
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(UserListTest, SetColumnWidthsSkipsNegativeWidthsAndHiddenFields)
{
    // One width per field. Field 5 gets 65591, whose low 16 bits are 55, and lands in column 1;
    // fields 2 to 4 have no column under "162", so 77, 88 and 99 go nowhere.
    const int widths[kUserFieldCount] = {40, -1, 77, 88, 99, 0x10000 + 55};
    list.SetColumnWidths(widths);
    EXPECT_EQ(list.columnWidth(0), 40);
    EXPECT_EQ(list.columnWidth(1), 55);   // only the low 16 bits count
    EXPECT_EQ(list.columnWidth(2), 100);  // field 1's width is negative: unchanged
}

TEST_F(UserListTest, InitSetsTheUserListStylesAndAutoSizeFitsTheCaptions)
{
    EXPECT_EQ(list.Init(nullptr, 0), TRUE);
    EXPECT_EQ(list.GetExtendedStyle(), 0x861u);
    EXPECT_TRUE(list.showGrid());
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);

    list.SetRow(0, 5, &texts, 0);
    list.AutoSizeColumns();
    const QFontMetrics metrics(list.GetHeaderCtrl()->font());
    EXPECT_GE(list.columnWidth(1), metrics.horizontalAdvance(GbkToQString("IP地址")));
    // 100 is the width SetColumns gave, so a smaller value proves that the column was really
    // resized.
    EXPECT_LT(list.columnWidth(1), 100);
}

// The widest name must be found wherever it stands. SetRow inserts, so the two long names become
// extra rows amid the 300 short ones, far from both ends. The Latin name has 12 letters and the
// Chinese one 10 characters, so picking the longest text by character count would choose the wrong
// row.
TEST_F(UserListTest, AutoSizeFitsTheWidestTextAmongManyRows)
{
    // Many short names, a long Latin one, and a CJK one that is shorter in characters but wider.
    std::vector<std::string> row = texts;
    for (int i = 0; i < 300; ++i) {
        row[0] = "u" + std::to_string(i);
        list.SetRow(i, 5, &row, 0);
    }
    row[0] = "abcdefghijkl";
    list.SetRow(100, 5, &row, 0);
    row[0] = "张三李四王五赵六钱七";
    list.SetRow(200, 5, &row, 0);
    list.AutoSizeColumns();
    const int fast = list.columnWidth(0);
    // Qt's own measurement of the column serves as the reference for the width AutoSizeColumns
    // chose.
    list.resizeColumnToContents(0);
    EXPECT_EQ(fast, list.columnWidth(0));
}

TEST_F(UserListTest, CheckBoxesOnlyWithTheirStyle)
{
    list.SetRow(0, 5, &texts, 0);
    // The fixture does not set the check box style, so the call is refused and the row stays
    // unchecked.
    EXPECT_FALSE(list.SetCheck(0, TRUE));
    EXPECT_FALSE(list.GetCheck(0));

    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(list.SetCheck(0, TRUE));
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_TRUE(list.SetCheck(0, FALSE));
    EXPECT_FALSE(list.GetCheck(0));
    EXPECT_FALSE(list.SetCheck(1, TRUE));  // no such row
}

TEST_F(UserListTest, TrackSelectSelectsTheRowUnderTheMouse)
{
    list.SetExtendedStyle(LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT);
    list.SetRow(0, 5, &texts, 0);
    list.SetRow(1, 5, &texts, 0);
    // The signal is emitted by hand, so no real mouse position is needed. It names column 2, yet
    // the whole row must be selected; selectedRows() reports a row by its column 0 index.
    emit list.entered(list.model()->index(1, 2));
    EXPECT_EQ(list.selectionModel()->selectedRows(), QModelIndexList{list.model()->index(1, 0)});
}

TEST_F(UserListTest, RowImagesComeFromTheChosenHeadIconList)
{
    FakeAppLinks app;
    // The colour tells which image and which list an icon came from: small image i has red i *
    // 100, large image i has green i * 100. Image 2 is thus (200, 0, 0) when small and (0, 200, 0)
    // when large.
    for (int i = 0; i < 3; ++i) {
        QPixmap small(16, 16), large(32, 32);
        small.fill(QColor(i * 100, 0, 0));
        large.fill(QColor(0, i * 100, 0));
        app.m_imageListSmall.push_back(small);
        app.m_imageListLarge.push_back(large);
    }

    // The image indexes are given before any list is chosen, so the row has to keep its index and
    // show the icon once a list is there.
    list.SetRow(0, 0, &texts, 2);
    list.SetRow(1, 0, &texts, 7);  // no such image: the row shows none
    EXPECT_EQ(list.UseAppImageList(FALSE), nullptr);
    const QPixmap shown = list.item(0, 0)->data(Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(shown.size(), QSize(16, 16));
    EXPECT_EQ(shown.toImage().pixelColor(0, 0), QColor(200, 0, 0));
    EXPECT_FALSE(list.item(1, 0)->data(Qt::DecorationRole).isValid());

    // The return value is the list used before, which is why the first call gave nullptr. Row 0
    // must change to the large icon without another SetRow.
    EXPECT_EQ(list.UseAppImageList(TRUE), &app.m_imageListSmall);
    const QPixmap large = list.item(0, 0)->data(Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(large.toImage().pixelColor(0, 0), QColor(0, 200, 0));
}

// Stands in for the buddy panel: records what it is asked to send.
struct SendRecorder : DroppedFilesReceiver {
    void SendDroppedFiles(BuddyRecord* buddy, const std::vector<DroppedFile>& files) override
    {
        calls.push_back({buddy, files});
    }
    std::vector<std::pair<BuddyRecord*, std::vector<DroppedFile>>> calls;
};

class UserListDropTest : public UserListTest {
protected:
    UserListDropTest() : folder(FreshTestFolder())
    {
        // The temporary stream closes at the end of the statement, so the five bytes are on disk
        // before a test drops the file.
        std::ofstream(folder + "/a.txt") << "12345";
        std::filesystem::create_directory(folder + "/sub");
        list.SetRow(0, 5, &texts, 0);
        // The row's item data carries the user's record as an integer; this is what links a drop
        // on the row to a user.
        list.SetItemData(0, reinterpret_cast<quintptr>(buddy));
        list.SetRow(1, 5, &texts, 0);  // a row without a user
        list.m_pBuddyPanel = &panel;
        list.setAcceptDrops(true);  // as the owner registers the list for drops
    }
    // Drops the paths on the middle of the row's first cell, or, for a negative row, near the
    // bottom of the viewport below the two rows. The max() keeps the model index valid in that
    // second case, where the cell is not used.
    void Drop(const QStringList& paths, int row)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.push_back(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        const QRect cell = list.visualRect(list.model()->index(std::max(row, 0), 0));
        const QPoint at = row >= 0 ? cell.center() : QPoint(5, list.viewport()->height() - 2);
        // Qt hands a drop to the widget that accepted the drag's entry.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &drop);
    }

    std::string folder;
    // A made-up address that the tests only compare; it must not be dereferenced.
    BuddyRecord* buddy = reinterpret_cast<BuddyRecord*>(0x1000);
    SendRecorder panel;
};

TEST_F(UserListDropTest, DroppedFilesGoToTheRowsUserOnceEach)
{
    const QString base = QString::fromStdString(folder);
    // Four paths give two entries: the missing one is left out, the repeated a.txt counts once,
    // and the order of first appearance is kept. A folder is passed on with isFile false and size
    // 0.
    Drop({base + "/a.txt", base + "/missing", base + "/sub", base + "/a.txt"}, 0);
    ASSERT_EQ(panel.calls.size(), 1u);
    EXPECT_EQ(panel.calls[0].first, buddy);
    const std::vector<DroppedFile>& files = panel.calls[0].second;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].isFile);
    EXPECT_EQ(files[0].name, "a.txt");
    EXPECT_EQ(files[0].path, folder + "/a.txt");
    EXPECT_EQ(files[0].size, 5u);
    EXPECT_FALSE(files[1].isFile);
    EXPECT_EQ(files[1].name, "sub");
    EXPECT_EQ(files[1].size, 0u);
}

TEST_F(UserListDropTest, DropsThatReachNoUserAreIgnored)
{
    const QString file = QString::fromStdString(folder + "/a.txt");
    Drop({file}, 1);                                         // the row carries no user
    Drop({file}, -1);                                        // below the last row
    Drop({QString::fromStdString(folder + "/missing")}, 0);  // nothing readable
    // Row 0 has a user and the file exists, so here only the absent panel stops the drop.
    list.m_pBuddyPanel = nullptr;
    Drop({file}, 0);
    EXPECT_TRUE(panel.calls.empty());
}

TEST(GatherDroppedFilesTest, APathTooLongForAPathFieldIsLeftOut)
{
    const std::string folder = FreshTestFolder();
    std::string deep = folder;
    // Each step adds 27 characters, so the path ends between 300 and 326 long. The folders are
    // made one level at a time because create_directory needs an existing parent.
    while (deep.size() < 300) {
        deep += "/abcdefghijklmnopqrstuvwxyz";
        std::filesystem::create_directory(deep);
    }
    // The folder does exist, so only its length can keep it out; the short folder below shows that
    // folders as such are accepted.
    EXPECT_TRUE(GatherDroppedFiles({deep}).empty());
    EXPECT_EQ(GatherDroppedFiles({folder}).size(), 1u);
}

}  // namespace
