// The hot keys' actions: where each id leads, the boss key's hiding and restoring, and the chat with
// the first recent contact online.
#include "support/pump_events.h"
#include "tray_main_dlg_fixture.h"

#include <QApplication>

#include <functional>

namespace {

// A window that records the order in which windows show.
class ShowRecordingWindow : public QWidget {
public:
    ShowRecordingWindow(std::vector<const QWidget*>& shown) : m_shown(shown) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        m_shown.push_back(this);
        QWidget::showEvent(event);
    }

private:
    std::vector<const QWidget*>& m_shown;
};

class HotKeyTest : public TrayMainDlgTest {
protected:
    void SetUp() override { calls.clear(); }
    void TearDown() override
    {
        if (g_bBossKeyHidden) window->SendMessage(WM_HOTKEY, kBossHotKey);
    }
};

}  // namespace

TEST_F(HotKeyTest, EachIdRunsItsActionAndUnknownIdsCapture)
{
    BuddyRecord* li = OnlineBuddy("li", "AABBCCDDEE01");
    RecordingChat* recent = ChatWith(li);
    SetRecentContacts({"AABBCCDDEE01"});
    RecordingChat* front = ChatWith(OnlineBuddy("wang", "AABBCCDDEE02"));
    QWidget waiting;

    // What each action leaves behind.
    const std::function<std::string()> effects[] = {
        [&] { return panel->m_pendingWindows.empty() ? "unread" : ""; },
        [&] { return g_bBossKeyHidden ? "boss" : ""; },
        [&] { return recent->isVisible() ? "recent" : ""; },
        [&] { return front->commands == std::vector<UINT>{ID_CHAT_CAPTURE} ? "capture" : ""; },
    };
    const struct {
        WPARAM id;
        std::string effect;
    } cases[] = {
        {0x2006, "unread"}, {0x2005, "boss"}, {0x2004, "recent"}, {0x2003, "capture"}, {0x2001, "capture"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        waiting.hide();
        panel->QueuePendingWindow(&waiting, 1);
        recent->hide();
        front->commands.clear();
        front->show();
        front->activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == front; }));

        window->SendMessage(WM_HOTKEY, c.id);
        std::vector<std::string> seen;
        for (const auto& effect : effects)
            if (const std::string name = effect(); !name.empty()) seen.push_back(name);
        EXPECT_EQ(seen, std::vector<std::string>{c.effect});
        if (g_bBossKeyHidden) window->SendMessage(WM_HOTKEY, kBossHotKey);
        panel->DequeuePendingWindow(&waiting, FALSE, FALSE);
    }
}

TEST_F(HotKeyTest, CaptureGoesToTheVisibleChatInFrontOnlyAndNotWhileBusy)
{
    RecordingChat* hidden = ChatWith(OnlineBuddy("li", "AABBCCDDEE01"));
    RecordingChat* behind = ChatWith(OnlineBuddy("wang", "AABBCCDDEE02"));
    RecordingChat* front = ChatWith(OnlineBuddy("zhao", "AABBCCDDEE03"));
    behind->show();
    front->show();
    front->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == front; }));

    window->m_bCaptureBusy = TRUE;
    window->CaptureForActiveWindow();
    EXPECT_TRUE(front->commands.empty());
    window->m_bCaptureBusy = FALSE;
    window->CaptureForActiveWindow();
    EXPECT_EQ(front->commands, std::vector<UINT>{ID_CHAT_CAPTURE});
    EXPECT_TRUE(behind->commands.empty() && hidden->commands.empty());
    EXPECT_FALSE(window->m_bCaptureBusy);
}

TEST_F(HotKeyTest, TheBossKeyHidesTheShownWindowsAndTheTrayIconAndBringsThemBackLastFirst)
{
    std::vector<const QWidget*> shown;
    ShowRecordingWindow first(shown), second(shown), third(shown), neverShown(shown);
    first.show();
    second.show();
    third.show();
    window->show();
    shown.clear();

    window->SendMessage(WM_HOTKEY, kBossHotKey);
    EXPECT_TRUE(g_bBossKeyHidden);
    for (const QWidget* each : {static_cast<QWidget*>(&first), static_cast<QWidget*>(&second),
                                static_cast<QWidget*>(&third), static_cast<QWidget*>(window.get())})
        EXPECT_FALSE(each->isVisible());
    EXPECT_EQ(calls, (std::vector<ShellCall>{{NIM_DELETE, NIF_ICON, "Tovik", ShownIcon()}}));
    EXPECT_TRUE(window->Tray().m_trayIcon.IsHidden());

    window->SendMessage(WM_HOTKEY, kBossHotKey);
    EXPECT_FALSE(g_bBossKeyHidden);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(neverShown.isVisible());
    // Hidden in the order the application lists its windows, shown again the other way round.
    std::vector<const QWidget*> hiddenOrder;
    for (QWidget* each : QApplication::topLevelWidgets())
        if (each == &first || each == &second || each == &third) hiddenOrder.push_back(each);
    EXPECT_EQ(shown, std::vector<const QWidget*>(hiddenOrder.rbegin(), hiddenOrder.rend()));
    EXPECT_EQ(calls.back().operation, NIM_ADD);
    EXPECT_FALSE(window->Tray().m_trayIcon.IsHidden());
}

TEST_F(HotKeyTest, TheBossKeyHidesAtMostAHundredWindowsAndRestoresThemAll)
{
    window->hide();
    std::vector<std::unique_ptr<QWidget>> windows(105);
    for (auto& each : windows) {
        each = std::make_unique<QWidget>();
        each->show();
    }
    const auto visibleCount = [&] {
        return std::count_if(windows.begin(), windows.end(),
                             [](const auto& w) { return w != nullptr && w->isVisible(); });
    };
    window->SendMessage(WM_HOTKEY, kBossHotKey);
    EXPECT_EQ(visibleCount(), 5);
    windows[0].reset();  // a window that went meanwhile is skipped
    window->SendMessage(WM_HOTKEY, kBossHotKey);
    EXPECT_EQ(visibleCount(), 104);
}

TEST_F(HotKeyTest, TheRecentContactKeyOpensTheMostRecentContactOnline)
{
    BuddyRecord* wang = OnlineBuddy("wang", "AABBCCDDEE02");
    BuddyRecord* zhao = OnlineBuddy("zhao", "AABBCCDDEE03");
    RecordingChat* wangChat = ChatWith(wang);
    RecordingChat* zhaoChat = ChatWith(zhao);
    panel->QueuePendingWindow(wangChat, 0);
    SetRecentContacts({"AABBCCDDEE01" /* offline */, "AABBCCDDEE02", "AABBCCDDEE03"});

    window->SendMessage(WM_HOTKEY, kRecentContactHotKey);
    EXPECT_TRUE(wangChat->isVisible());
    EXPECT_FALSE(zhaoChat->isVisible());
    EXPECT_EQ(wangChat->m_pBuddyList, &panel->engine.Hosts());  // attached to the engine
    EXPECT_TRUE(panel->m_pendingWindows.empty());

    // Nobody online: nothing opens.
    wangChat->hide();
    SetRecentContacts({"AABBCCDDEE01", "AABBCCDDEE09"});
    window->SendMessage(WM_HOTKEY, kRecentContactHotKey);
    EXPECT_FALSE(wangChat->isVisible() || zhaoChat->isVisible());
}

// A copier of a recent contact's MAC text listed before it: the hot key and the menu item open the chat
// at the address and port the user met the contact at in this run, or after a restart where its mark
// holds; only where nothing of the identity is held there, the first host announcing it.
TEST_F(HotKeyTest, ARecentContactIsFoundWhereTheUserMetItNotAtACopierListedFirst)
{
    panel->engine.Hosts().EnableIndex(kAddressIndex);  // as the running engine's list has it
    BuddyRecord* wang = OnlineBuddy("wang", "AABBCCDDEE02", "198.18.0.2");
    BuddyRecord* copier = OnlineBuddy("acopier", "AABBCCDDEE02", "198.18.0.66");
    RecordingChat* wangChat = ChatWith(wang);
    RecordingChat* copierChat = ChatWith(copier);
    const auto opened = [&](auto open) {
        for (RecordingChat* chat : {wangChat, copierChat}) chat->hide();
        open();
        return copierChat->isVisible() ? copier : wangChat->isVisible() ? wang : nullptr;
    };
    const auto byHotKey = [&] { window->SendMessage(WM_HOTKEY, kRecentContactHotKey); };
    const auto byMenu = [&] { window->SendMessage(WM_COMMAND, 32776); };

    panel->AddRecentContact(wang);
    EXPECT_EQ(opened(byHotKey), wang);
    EXPECT_EQ(opened(byMenu), wang);

    SetRecentContacts({"AABBCCDDEE02"});  // as after a restart: no place met in this run
    panel->m_recentContactPlaces.clear();
    settings.memoNickNames["AABBCCDDEE02"] = "老王";
    settings.memoAddresses["AABBCCDDEE02"] = "198.18.0.2";
    EXPECT_EQ(opened(byHotKey), wang);
    EXPECT_EQ(opened(byMenu), wang);

    settings.memoAddresses["AABBCCDDEE02"] = "198.18.0.9";  // nothing held where the mark is
    EXPECT_EQ(opened(byHotKey), copier);
}
