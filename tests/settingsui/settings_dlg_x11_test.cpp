// The settings dialog opened as a user opens it, from the buddy menu's "个人及系统设置" on the X
// server: a changed port reaches the store with OK and stays out of it with Cancel. The dialog's
// picture is kept beside the test program (settings_dialog_x11.png).
#include "common/settings.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/buddy_record_maker.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "controls/dialog_fields.h"
#include "app/head_image_lists.h"
#include "app/messenger_app.h"
#include "net/buddy_list.h"
#include "platform/text_encoding.h"
#include "platform/message_box.h"
#include "settingsui/settings_dlg.h"
#include "settingsui/settings_page.h"
#include "support/panel_without_engine.h"
#include "support/pump_events.h"
#include "support/x11_input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QWindow>

#include <cstring>
#include <memory>

namespace {

QPoint Centre(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

class SettingsDialogOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(QGuiApplication::platformName(), "offscreen");
        BuildHeadImageLists(app.m_imageListLarge, app.m_imageListSmall);
        settings.Load();
        settings.TovikPortNo = 2425;
        settings.MembersShowMode = 1;
        settings.MyFriendsAutoGroup = 0;
        settings.OtherOpacity = 0;
        panel = ShowPanelWithViews(settings);
        ASSERT_NE(panel, nullptr);
        amy = std::make_unique<BuddyRecord>(MakeBuddy({.name = "Amy", .ip = "198.18.0.21"}));
        std::strcpy(amy->identity, "02AA00000021");
        panel->m_buddyList.Add(amy.get());
        panel->SwitchViewStyle();
        PumpFor(std::chrono::milliseconds(100));
    }
    void TearDown() override
    {
        panel->m_buddyList.Remove(amy.get());
        panel.reset();
    }

    // Right-clicks the buddy and chooses "个人及系统设置"; the dialog once it is on screen.
    CSettingsDlg* OpenByMenu()
    {
        WhenMenuShows([](QMenu& menu) {
            for (QAction* action : menu.actions()) {
                if (QStringToGbk(action->text()) != "个人及系统设置") continue;
                ClickAt(menu.mapToGlobal(menu.actionGeometry(action).center()));
                return;
            }
        });
        QRect label;
        panel->m_tree->GetItemRect(panel->m_tree->FindBuddyItem(amy.get()), &label, TRUE);
        ClickAt(panel->m_tree->viewport()->mapToGlobal(QPoint(label.left() + 4, label.center().y())), 3);
        PumpUntil([&] { return panel->m_pSettingsDlg != nullptr && panel->m_pSettingsDlg->windowHandle() != nullptr &&
                               panel->m_pSettingsDlg->windowHandle()->isExposed(); });
        return panel->m_pSettingsDlg;
    }
    // Clicks the tree's item of the page, then types the port into its field.
    void TypePort(CSettingsDlg* dialog, const char* port)
    {
        auto* tree = static_cast<QTreeWidget*>(DialogControl(dialog, 1253));
        const QList<QTreeWidgetItem*> found = tree->findItems(GbkToQString("网络设置"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        ClickAt(tree->viewport()->mapToGlobal(tree->visualItemRect(found.front()).center()));
        QLineEdit* edit = static_cast<QLineEdit*>(DialogControl(dialog->Page(CSettingsDlg::kNetwork), 1219));
        ASSERT_TRUE(edit->isVisible());
        ClickAt(Centre(edit));
        Xdotool({"key", "ctrl+a", "type", port});
        ASSERT_TRUE(PumpUntil([&] { return edit->text() == port; }));
    }

    CMessengerApp app;
    CSettings settings{0, 0};
    std::unique_ptr<PanelWithoutEngine> panel;
    std::unique_ptr<BuddyRecord> amy;
};

// The dialog's picture, with something besides the background: the labels of the tree and the page.
void Shoot(const QWidget* dialog, const QString& file)
{
    PumpFor(std::chrono::milliseconds(300));  // drawn before the picture is taken
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(dialog->frameGeometry());
    shot.save(file);
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 80;
    EXPECT_GT(dark, 500) << file.toStdString();
}

TEST_F(SettingsDialogOnScreen, EveryPageShowsWhenItsNameIsClicked)
{
    CSettingsDlg* dialog = OpenByMenu();
    ASSERT_NE(dialog, nullptr);
    auto* tree = static_cast<QTreeWidget*>(DialogControl(dialog, 1253));
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        ClickAt(tree->viewport()->mapToGlobal(tree->visualItemRect(item).center()));
        const int index = item->data(0, Qt::UserRole).toInt();
        EXPECT_TRUE(dialog->Page(index)->isVisible());
        EXPECT_TRUE(dialog->IsVisited(index));
        Shoot(dialog, QStringLiteral("settings_page_%1_x11.png").arg(dialog->Page(index)->objectName()));
    }
    ClickAt(Centre(DialogControl(dialog, IDCANCEL)));
    EXPECT_TRUE(PumpUntil([&] { return panel->m_pSettingsDlg == nullptr; }));
}

TEST_F(SettingsDialogOnScreen, APortChangedThroughTheMenuIsStoredWithOkAndNotWithCancel)
{
    CSettingsDlg* dialog = OpenByMenu();
    ASSERT_NE(dialog, nullptr);
    TypePort(dialog, "3000");
    Shoot(dialog, QStringLiteral("settings_dialog_x11.png"));
    ClickAt(Centre(DialogControl(dialog, IDOK)));
    ASSERT_TRUE(PumpUntil([&] { return panel->m_pSettingsDlg == nullptr; }));
    EXPECT_EQ(settings.TovikPortNo, 3000);
    CSettings stored(0, 0);
    stored.Load();
    EXPECT_EQ(stored.TovikPortNo, 3000);

    // A fresh dialog; a port typed and cancelled stays out of the settings and the store.
    dialog = OpenByMenu();
    ASSERT_NE(dialog, nullptr);
    TypePort(dialog, "4000");
    ClickAt(Centre(DialogControl(dialog, IDCANCEL)));
    ASSERT_TRUE(PumpUntil([&] { return panel->m_pSettingsDlg == nullptr; }));
    EXPECT_EQ(settings.TovikPortNo, 3000);
    stored.Load();
    EXPECT_EQ(stored.TovikPortNo, 3000);
}

}  // namespace
