// The search bar as a user meets it on a real X server: typing a Chinese name's pinyin or its
// initials into the box shows the buddy in the popup under the bar, Enter opens nothing while
// several match, and emptying the box hides the popup. The screenshot is kept beside the test
// program (search_popup.png).
#include "buddy_record_maker.h"
#include "common/settings.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/search_bar_dlg.h"
#include "mainwnd/search_edit.h"
#include "mainwnd/search_result_dlg.h"
#include "platform/text_encoding.h"
#include "support/panel_over_test_engine.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <memory>
#include <vector>

namespace {

class SearchBarScreenTest : public ::testing::Test {
protected:
    SearchBarScreenTest()
    {
        settings.Load();
        auto made = std::make_unique<PanelOverTestEngine>();
        made->engine.SetSettings(&settings);
        made->engine.Hosts().EnableIndex(kNameIndex);
        made->engine.Hosts().EnableIndex(kAddressIndex);
        panel = made.get();
        const BuddySpec buddies[] = {
            {.name = "张三", .host = "zhang-pc", .user = "zs", .ip = "198.18.4.1", .peerGroup = "研发部"},
            {.name = "张三丰", .host = "wudang", .user = "sf", .ip = "198.18.4.2"},
            {.name = "李四", .host = "li-pc", .user = "ls", .ip = "198.18.4.3"},
        };
        for (const BuddySpec& spec : buddies) {
            records.push_back(std::make_unique<BuddyRecord>(MakeBuddy(spec)));
            records.back()->referenceCount = 1;
            panel->engine.Hosts().Add(records.back().get());
        }
        window = std::make_unique<CMainDlg>(std::move(made));
        window->OnInitDialog();
        window->activateWindow();
        // Placed by the window manager before the popup is placed under the bar.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), kPatience.count()));
        QTest::qWait(200);
    }
    ~SearchBarScreenTest() override
    {
        while (panel->engine.Hosts().GetCount() > 0)
            panel->engine.Hosts().Remove(panel->engine.Hosts().GetAt(0));
    }

    std::vector<std::string> PopupNames() const
    {
        CSearchResultDlg* popup = window->SearchBar()->ResultPopup();
        std::vector<std::string> names;
        for (int row = 0; row < popup->m_list->GetItemCount(); ++row)
            names.push_back(popup->m_list->GetItemText(row, 0));
        return names;
    }

    void Type(const char* text)
    {
        CSearchEdit* edit = window->SearchBar()->m_edit;
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }

    CSettings settings{0, 0};
    std::vector<std::unique_ptr<BuddyRecord>> records;
    PanelOverTestEngine* panel = nullptr;
    std::unique_ptr<CMainDlg> window;
};

using Names = std::vector<std::string>;

TEST_F(SearchBarScreenTest, TypingPinyinOrInitialsShowsTheBuddyInThePopup)
{
    CSearchBarDlg* bar = window->SearchBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->m_edit->IsCueState());
    CSearchResultDlg* popup = bar->ResultPopup();

    Type("zhangsan");
    ASSERT_TRUE(PumpUntil([&] { return popup->isVisible(); }));
    EXPECT_EQ(PopupNames(), (Names{"张三丰", "张三"}));  // host-list order: by login name
    EXPECT_EQ(popup->geometry().top(), bar->mapToGlobal(QPoint(0, bar->height())).y());
    EXPECT_EQ(popup->height(), 32 * 2 + 77);
    EXPECT_TRUE(bar->m_clearIcon->isVisible());
    // Enter with two buddies found opens nothing.
    QTest::keyClick(bar->m_edit, Qt::Key_Return);
    EXPECT_TRUE(popup->isVisible());

    Type("zsf");
    ASSERT_TRUE(PumpUntil([&] { return PopupNames() == Names{"张三丰"}; }));
    Type("LS");
    ASSERT_TRUE(PumpUntil([&] { return PopupNames() == Names{"李四"}; }));

    // The popup under the main window, on screen: its list's rows are white where no text is.
    const QRect area = window->frameGeometry().united(popup->geometry()).adjusted(-4, -4, 4, 4);
    const QPoint inList =
        popup->m_list->viewport()->mapToGlobal(QPoint(popup->m_list->viewport()->width() - 3, 40)) - area.topLeft();
    QImage shot;
    PumpUntil([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        return !shot.isNull() && shot.pixelColor(inList) == QColor(Qt::white);
    });
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("search_popup.png"));
    EXPECT_EQ(shot.pixelColor(inList), QColor(Qt::white));

    // Emptying the box hides the popup.
    bar->m_edit->selectAll();
    QTest::keyClick(bar->m_edit, Qt::Key_Backspace);
    EXPECT_TRUE(PumpUntil([&] { return !popup->isVisible(); }));
    // The clear icon returns the box to its cue.
    Type("li");
    ASSERT_TRUE(PumpUntil([&] { return popup->isVisible(); }));
    bar->OnClearClicked();
    EXPECT_TRUE(bar->m_edit->IsCueState());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(QStringToGbk(bar->m_edit->text()), "搜索好友...");
}

}  // namespace
