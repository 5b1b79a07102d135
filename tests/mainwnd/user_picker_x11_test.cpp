// The plug-ins' user picker as a user meets it on a real X server: the known users listed with their
// addresses, "全选" and "确定" clicked with the mouse, the picked addresses given back. The screenshot
// is kept beside the test program (user_picker.png).
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "buddy_record_maker.h"
#include "common/settings.h"
#include "controls/gradient_button.h"
#include "controls/user_list_ctrl.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/plugin_user_pick.h"
#include "mainwnd/shell_services.h"
#include "mainwnd/user_picker_dlg.h"
#include "support/panel_in_shell.h"
#include "support/panel_over_test_engine.h"
#include "support/patience.h"
#include "support/x11_input.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// The mouse is moved on the screen, not inside the widget, so the point has to be in global
// coordinates.
QPoint CentreOnScreen(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

TEST(UserPickerScreen, AllTickedByMouseAndConfirmed)
{
    CMessengerApp app;
    BuildHeadImageLists(app.HeadImages().Large(), app.HeadImages().Small());
    CSettings settings{0, 0};
    // Comes before the two switches below, since it would overwrite them.
    settings.ResetToDefaults();
    settings.AutoCheckVersion = 0;
    settings.ChatShowWeb = 0;
    auto made = std::make_unique<PanelInShell>(app);
    made->engine.SetSettings(&settings);
    made->engine.Hosts().EnableIndex(kNameIndex);
    // Keeps a way to the engine; made itself is handed over to the main window further down.
    PanelOverTestEngine* panel = made.get();
    // Declared before window, so the records outlive the host list that points to them.
    std::vector<std::unique_ptr<BuddyRecord>> records;
    for (const BuddySpec& spec : {BuddySpec{.name = "张三", .host = "zhang-pc", .user = "zs", .ip = "198.18.5.1"},
                                  BuddySpec{.name = "李四", .host = "li-pc", .user = "ls", .ip = "198.18.5.2"}}) {
        records.push_back(std::make_unique<BuddyRecord>(MakeBuddy(spec)));
        records.back()->referenceCount = 1;
        panel->engine.Hosts().Add(records.back().get());
    }
    auto window = std::make_unique<CMainDlg>(std::move(made));
    window->OnInitDialog();

    std::vector<std::string> listed;
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        auto* picker = dynamic_cast<CUserPickerDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        // A real click goes to whatever lies at that point of the screen, so the picker has to be
        // visible there first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker, kPatience.count()));
        QTest::qWait(200);
        for (int row = 0; row < picker->m_list->GetItemCount(); ++row)
            listed.push_back(picker->m_list->GetItemText(row, 0) + " " + picker->m_list->GetItemText(row, 5));
        ClickAt(CentreOnScreen(picker->m_tickAllButton));
        // Lets the new ticks be drawn before the picture is taken; the picture in turn has to come
        // before OK closes the picker.
        PumpFor(std::chrono::milliseconds(200));
        const QRect area = picker->frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QStringLiteral("user_picker.png"));
        // Shows that the steps got this far, as a failed ASSERT would leave the lambda quietly.
        clicked = true;
        ClickAt(CentreOnScreen(picker->m_okButton));
    });
    std::string result;
    // The preset is empty, so both addresses in the result come from the click on the tick-all
    // button.
    EXPECT_EQ(SelectUsersForPlugin(window->Shell(), "选择对手", "", "", 2, false, &result), S_OK);
    EXPECT_TRUE(clicked);
    // 张三 was added first but is listed second: the rows do not follow the order of adding.
    EXPECT_EQ(listed, (std::vector<std::string>{"李四 198.18.5.2", "张三 198.18.5.1"}));  // host-list order
    EXPECT_EQ(result, "198.18.5.2|198.18.5.1");
}

}  // namespace
