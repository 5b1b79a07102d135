// The buddy tree on a real X server: a screenshot of the window as the user sees it, kept beside the
// test's other outputs (buddy_tree_x11.png in the working folder), checked by regions and colours.
#include "controls/color_math.h"
#include "controls/ink_pixels.h"
#include "mainwnd/buddy_tree_fixture.h"
#include "support/pump_events.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <arpa/inet.h>
#include <filesystem>

namespace {

class BuddyTreeOnScreen : public BuddyTreeFixture {};

TEST_F(BuddyTreeOnScreen, ScreenshotShowsGroupsCountsAndTheSmallRowLayout)
{
    ASSERT_NE(QGuiApplication::platformName(), "offscreen");
    // Field colours that anti-aliased black text cannot pass for.
    settings.TreeHostClr = RGB(0, 150, 0);
    settings.TreeSignClr = RGB(200, 0, 200);
    settings.TreeIPClr = RGB(230, 110, 0);
    Group("自己").collapsed = 1;
    tree->ResetGroups(TRUE);
    BuddyRecord* wang =
        Online({.name = "老王", .host = "DESIGN-7", .ip = "198.18.0.21", .localGroup = "同事"});
    std::strcpy(wang->identity, "00AA11BB22CC");
    std::strcpy(wang->personalText, "今天加班");
    settings.memoNickNames["00AA11BB22CC"] = "老王";  // a memo name: its host is not shown
    settings.memoAddresses["00AA11BB22CC"] = "198.18.0.21";
    BuddyRecord* li = Online({.name = "李四", .host = "BUILD-PC", .ip = "198.18.0.9", .localGroup = "同事"});
    std::strcpy(li->personalText, "在线");
    Online({.name = "Zhang", .host = "LAPTOP", .ip = "198.18.0.10"});
    Online({.name = "Mei", .host = "MEI-PC", .ip = "198.18.0.11", .localGroup = "自己"});
    tree->SetLargeImages(FALSE);
    int image = 3;
    for (const auto& record : records)
        tree->SetBuddyImage(record.get(), image += 19);
    tree->SetItemSelected(RowOf(li), true);

    panel.resize(380, 260);
    tree->setGeometry(0, 0, 380, 260);
    panel.show();
    PumpUntil([&] { return panel.windowHandle() != nullptr && panel.windowHandle()->isExposed(); });
    QImage shot;
    auto rowImage = [&](HTREEITEM item) {
        QRect rect;
        tree->GetItemRect(item, &rect, FALSE);
        return shot.copy(rect.translated(tree->viewport()->mapTo(&panel, QPoint(0, 0))));
    };
    auto start = [](const QImage& row, COLORREF colour) {
        for (int x = 0; x < row.width(); ++x)
            for (int y = 0; y < row.height(); ++y)
                if (NearColour(row.pixelColor(x, y), ToQColor(colour), 30)) return x;
        return -1;
    };

    // The server draws in its own time: grab until the header's marker shows, then check the picture.
    PumpUntil([&] {
        shot = panel.screen()->grabWindow(panel.winId()).toImage();
        return !shot.isNull() && start(rowImage(tree->FindGroupNode("同事")), RGB(0x5b, 0x8f, 0xd0)) != -1;
    });
    ASSERT_FALSE(shot.isNull());
    const std::string file = std::filesystem::current_path() / "buddy_tree_x11.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(file)));
    RecordProperty("screenshot", file);

    EXPECT_EQ(Shown(), (RowTexts{"*我的好友(1)", "  Zhang", "*自己(1)", "*黑名单(0)", "*同事(2)", "  老王",
                                 "  李四"}));
    // Headers: the marker image at the left and the own-group colour.
    const QImage header = rowImage(tree->FindGroupNode("同事"));
    EXPECT_NE(start(header, RGB(0x5b, 0x8f, 0xd0)), -1);
    EXPECT_LT(start(header, RGB(0x5b, 0x8f, 0xd0)), 18);
    EXPECT_GE(start(header, settings.TreeTypeClr), 18);
    // "1364": name, host, personal text, address, left to right, on the selection box.
    const QImage selected = rowImage(RowOf(li));
    const int host = start(selected, settings.TreeHostClr);
    const int sign = start(selected, settings.TreeSignClr);
    const int ip = start(selected, settings.TreeIPClr);
    EXPECT_GT(host, 40);
    EXPECT_LT(host, sign);
    EXPECT_LT(sign, ip);
    EXPECT_NE(start(selected, settings.TreeSelFillClr), -1);
    // The memo buddy: no host, the personal text right after the name.
    const QImage memo = rowImage(RowOf(wang));
    EXPECT_EQ(start(memo, settings.TreeHostClr), -1);
    EXPECT_LT(start(memo, settings.TreeSignClr), start(memo, settings.TreeIPClr));
}

}  // namespace
