/*
 * Checks how the buddy tree paints, by grabbing its viewport into an image and searching that for
 * colours. The four fields of a buddy's row get a colour each in SetUp, so the first column of a
 * colour gives the field's place and -1 says the field is missing. The fixture's tests change
 * settings, selection or scroll position and grab again; no window has to be shown for that. The
 * last test builds whole panels instead and reads one background pixel, which tells the user's
 * picture from the built-in one.
 */
#include "controls/color_math.h"
#include "controls/ink_pixels.h"
#include "mainwnd/buddy_tree_fixture.h"

#include <QImage>
#include <QScrollBar>

namespace {

constexpr COLORREF kNick = RGB(255, 0, 0);
constexpr COLORREF kHost = RGB(0, 160, 0);
constexpr COLORREF kSign = RGB(0, 0, 255);
constexpr COLORREF kIp = RGB(255, 0, 255);
constexpr COLORREF kSelectionFill = RGB(255, 230, 0);

class BuddyTreePaint : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        BuddyTreeFixture::SetUp();
        settings.TreeBkStyle = 3;  // plain white background
        settings.TreeFillClr = RGB(255, 255, 255);
        settings.TreeNickClr = kNick;
        settings.TreeHostClr = kHost;
        settings.TreeSignClr = kSign;
        settings.TreeIPClr = kIp;
        settings.TreeSelFillClr = kSelectionFill;
        tree->resize(420, 200);
        amy = Online({.name = "Amy", .host = "PC1", .ip = "198.18.0.7"});
        std::strcpy(amy->personalText, "hello");
        std::strcpy(amy->identity, "001122334455");
    }

    // The pixels of a row, as painted.
    QImage RowImage(HTREEITEM item)
    {
        // grab() paints synchronously into a pixmap, so the current settings show at once. Item
        // rectangles are in viewport coordinates, which are the image's own.
        const QImage all = tree->viewport()->grab().toImage();
        QRect rect;
        tree->GetItemRect(item, &rect, FALSE);
        return all.copy(rect);
    }

    // First inked column of each colour in the buddy's row; -1 for a colour that is not there.
    int Start(const QImage& row, COLORREF colour) { return InkSpan(row, ToQColor(colour), 0, -1).first; }

    BuddyRecord* amy = nullptr;
};

TEST_F(BuddyTreePaint, SmallRowShowsNameHostTextAndAddressInTheirColours)
{
    const QImage row = RowImage(RowOf(amy));
    const int nick = Start(row, kNick), host = Start(row, kHost), sign = Start(row, kSign),
              ip = Start(row, kIp);
    EXPECT_GT(nick, 16);  // right of the icon
    EXPECT_LT(nick, host);
    EXPECT_LT(host, sign);
    EXPECT_LT(sign, ip);
}

TEST_F(BuddyTreePaint, MemoBuddyHidesItsHost)
{
    settings.memoNickNames["001122334455"] = "备注";
    settings.memoAddresses["001122334455"] = "198.18.0.7";
    QImage row = RowImage(RowOf(amy));
    EXPECT_EQ(Start(row, kHost), -1);
    EXPECT_LT(Start(row, kNick), Start(row, kSign));

    settings.NoShowHostIfMemo = 0;
    row = RowImage(RowOf(amy));
    EXPECT_NE(Start(row, kHost), -1);
}

TEST_F(BuddyTreePaint, LayoutStringOrdersTheFields)
{
    // The digits are fields from left to right: 1 name, 3 host, 6 personal text, 4 address. With
    // "31" the host comes first and the address is not drawn.
    std::strcpy(settings.TreeStryleSmallIcon_STR, "31");
    QImage row = RowImage(RowOf(amy));
    EXPECT_LT(Start(row, kHost), Start(row, kNick));
    EXPECT_EQ(Start(row, kIp), -1);

    std::strcpy(settings.TreeStryleSmallIcon_STR, "   ");  // blank: the default "1364"
    row = RowImage(RowOf(amy));
    EXPECT_LT(Start(row, kNick), Start(row, kHost));
    EXPECT_LT(Start(row, kSign), Start(row, kIp));
}

TEST_F(BuddyTreePaint, HeaderShowsSelectionOnlyWhenSelectedAlone)
{
    HTREEITEM header = tree->FindGroupNode("我的好友");
    tree->SetItemSelected(header, true);
    EXPECT_NE(Start(RowImage(header), kSelectionFill), -1);
    // Nothing deselects the header here: a second selected row is enough to take the fill off it.
    tree->SetItemSelected(RowOf(amy), true);
    EXPECT_EQ(Start(RowImage(header), kSelectionFill), -1);
    EXPECT_NE(Start(RowImage(RowOf(amy)), kSelectionFill), -1);
}

TEST_F(BuddyTreePaint, OwnAndAutomaticHeadersInTheirColours)
{
    settings.MyFriendsAutoGroup = 1;
    settings.TreeTypeClr = RGB(200, 0, 0);
    settings.TreeObjectGroupClr = RGB(0, 0, 200);
    tree->ResetGroups(TRUE);
    Online({.name = "Bob", .peerGroup = "Sales"});
    HTREEITEM own = tree->FindGroupNode("我的好友");
    // An automatic group is found by the peer's group name with kAutoGroupMark appended, so an own
    // group called "Sales" would be another node.
    HTREEITEM automatic = tree->FindGroupNode(std::string("Sales") + kAutoGroupMark);
    EXPECT_NE(Start(RowImage(own), settings.TreeTypeClr), -1);
    EXPECT_EQ(Start(RowImage(own), settings.TreeObjectGroupClr), -1);
    EXPECT_NE(Start(RowImage(automatic), settings.TreeObjectGroupClr), -1);
}

TEST_F(BuddyTreePaint, TiledBackgroundMovesWithTheRows)
{
    settings.TreeBkStyle = 1;
    tree->SetBackgroundResource(316);
    // Thirty rows are taller than the 200 pixel widget. If all rows fitted, the scroll bar would
    // have no range and setValue(1) would be clamped to 0.
    for (int i = 0; i < 30; ++i)
        Online({.name = "B" + std::to_string(i), .localGroup = "同事"});
    const QImage top = tree->viewport()->grab().toImage();
    tree->verticalScrollBar()->setValue(1);
    const QImage scrolled = tree->viewport()->grab().toImage();
    // One item height down, the background pixel at the right edge is the one 18 pixels lower before.
    const int x = tree->viewport()->width() - 2;
    // The lowest pixel read from the first picture is at 39 + 18 = 57, still inside the viewport.
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(scrolled.pixel(x, y), top.pixel(x, y + 18)) << y;
}

}  // namespace

namespace {

// The colour at the tree's empty lower right corner once the panel has made its views.
QColor TreeBackgroundOfNewPanel(CSettings& settings)
{
    CMessengerApp app;
    PanelInShell panel{app};
    panel.engine.SetSettings(&settings);
    panel.resize(200, 300);
    panel.CreateViews();
    const QImage shown = panel.m_tree->viewport()->grab().toImage();
    panel.engine.SetSettings(nullptr);
    return shown.pixelColor(shown.width() - 3, shown.height() - 3);
}

}  // namespace

TEST(BuddyTreeBackground, ThePanelShowsTheUsersPictureWhileItExistsAndTheBuiltInOneOtherwise)
{
    const std::string picture = std::string(std::getenv("HOME")) + "/green.png";
    QImage green(8, 8, QImage::Format_RGB32);
    // One colour throughout, so the sampled pixel is the same wherever the tiles fall, and PNG
    // keeps it exact.
    green.fill(QColor(0, 200, 0));
    ASSERT_TRUE(green.save(QString::fromStdString(picture)));
    CSettings settings{0, 0};
    settings.MembersShowMode = 1;
    settings.TreeBkStyle = 1;
    settings.TreeDefaultPic = 0;
    std::strcpy(settings.TreeBmpPath, picture.c_str());
    EXPECT_EQ(TreeBackgroundOfNewPanel(settings), QColor(0, 200, 0));
    // The built-in picture when the user's is switched off or gone.
    settings.TreeDefaultPic = 1;
    const QColor builtIn = TreeBackgroundOfNewPanel(settings);
    EXPECT_NE(builtIn, QColor(0, 200, 0));
    settings.TreeDefaultPic = 0;
    // The settings still name the file, so the next panel meets a path that no longer opens; it
    // must show the same pixel as with the picture switched off.
    std::remove(picture.c_str());
    EXPECT_EQ(TreeBackgroundOfNewPanel(settings), builtIn);
}
