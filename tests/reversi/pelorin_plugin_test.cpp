// The Reversi plug-in as the program meets it: the built library, copied into a Plugins folder, is
// loaded through the plug-in list, names itself, opens its game window and plays a game against the
// computer to its end; and two hosts, each with its own plug-in list and the data channel faked
// between them, invite, play, chat, take back and part, with their boards alike at every step.
#include "common/byte_buffer.h"
#include "common/ip_address_text.h"
#include "common/settings.h"
#include "platform/com_text.h"
#include "platform/text_encoding.h"
#include "plugins/data_object_stream.h"
#include "plugins/module_site_host.h"
#include "plugins/plugin_data_intake.h"
#include "plugins/plugin_info.h"
#include "plugins/plugin_list.h"
#include "plugins/tk_data_classes.h"
#include "plugins/tk_module_site.h"
#include "reversi/board.h"
#include "reversi/board_geometry.h"
#include "reversi/modal_answers.h"
#include "support/pump_events.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <arpa/inet.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

using namespace Qt::StringLiterals;

namespace {

const char kGameClass[] = "{C1C9FC9E-12CB-4E99-B213-F3EEB83EB96D}";

class Host;
std::map<std::string, Host*> g_hosts;  // by address, for the fake data channel

// One program: its data folder with the plug-in installed, its plug-in list, and a data channel that
// hands every image to the host of the address from the event loop, as the real channel does.
class Host : public ModuleSiteHost, public PluginSendJobs {
public:
    explicit Host(std::string address) : m_address(std::move(address))
    {
        RegisterDataClasses();
        m_folder = FreshTestFolder();
        std::filesystem::create_directories(m_folder + "/tovik/Plugins");
        std::filesystem::copy_file(PELORIN_GAME_LIBRARY, m_folder + "/tovik/Plugins/PelorinGame.so");
        std::strcpy(m_settings.SYSWORKDIR_STR, m_folder.c_str());
        list.SetSettings(&m_settings);
        list.SetSiteHost(this);
        g_hosts[m_address] = this;
        list.LoadPlugins();
    }
    ~Host() override
    {
        list.Clear();
        g_hosts.erase(m_address);
    }

    std::string OwnAddress() const override { return m_address; }
    PluginSendJobs* SendJobs() const override { return const_cast<Host*>(this); }
    void StartSendJob(CTKModuleSite& site, const std::string& to, const std::string& key,
                      std::unique_ptr<CByteBuffer> image) override
    {
        std::shared_ptr<CByteBuffer> carried(image.release());
        const std::string from = m_address;
        QTimer::singleShot(0, [&site, to, key, carried, from] {
            auto peer = g_hosts.find(to);
            if (peer == g_hosts.end()) {
                site.FireOnSendDataResult(to.c_str(), key.c_str(), -2);
                return;
            }
            if (TakeInPluginData(peer->second->list, *carried, htonl(ParseIpAddress(from.c_str()))))
                peer->second->untaken.push_back(key);
            site.FireOnSendDataResult(to.c_str(), key.c_str(), 0);
        });
    }

    CPluginInfo* Game() const
    {
        for (CPluginInfo* info : list.Running())
            if (info->clsidText == kGameClass) return info;
        return nullptr;
    }
    // A button of the notice the program shows for an untaken set.
    void Press(const char* key, const QString& button)
    {
        Game()->site->FireOnViewData(key, QStringToGbk(button).c_str());
    }

    CPluginList list;
    std::vector<std::string> untaken;  // keys of the sets left for the program's notices

private:
    std::string m_address;
    std::string m_folder;
    CSettings m_settings;
};

std::set<QWidget*> GameWindows()
{
    std::set<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == u"PelorinGameDialog"_s && widget->isVisible()) windows.insert(widget);
    return windows;
}

// The game window that appears while the action runs.
QWidget* NewGameWindow(const std::function<void()>& action)
{
    const std::set<QWidget*> before = GameWindows();
    action();
    for (QWidget* window : GameWindows())
        if (before.count(window) == 0) {
            window->findChild<QWidget*>(u"board"_s)->setProperty("frameMs", 0);
            return window;
        }
    return nullptr;
}

void Trigger(QWidget* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text().startsWith(text)) return action->trigger();
    ADD_FAILURE() << "no menu item " << text.toStdString();
}

QString Status(QWidget* window)
{
    return window->findChild<QLabel*>(u"status"_s)->text();
}

QString Messages(QWidget* window)
{
    return window->findChild<QPlainTextEdit*>(u"messages"_s)->toPlainText();
}

void ClickCell(QWidget* window, int cell)
{
    QTest::mouseClick(window->findChild<QWidget*>(u"board"_s), Qt::LeftButton, {},
                      DiscTopLeft(cell) + QPoint(kDiscSize / 2, kDiscSize / 2));
}

QImage BoardImage(QWidget* window)
{
    return window->findChild<QWidget*>(u"board"_s)->grab().toImage();
}

// A set of the game's kind arriving at the host from the address, as another program could send it.
void Arrive(Host& host, const char* from, const char* key, int position = 0)
{
    void* made = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TKData, nullptr, CLSCTX_ALL, IID_ITKData, &made), S_OK);
    auto* set = static_cast<ITKData*>(made);
    set->SetString(ScopedBstr("TK_Key"), ScopedBstr(key));
    if (position != 0) set->SetLong(ScopedBstr("PELORIN_KEY_POS"), position);
    set->SetString(ScopedBstr("TK_ModuleClsID"), ScopedBstr(kGameClass));
    CByteBuffer image;
    CDataObjectStream(set).Serialize(&image, TRUE);
    set->Release();
    if (TakeInPluginData(host.list, image, htonl(ParseIpAddress(from)))) host.untaken.push_back(key);
}

// A's LAN command, the probe's answer from the address, and the invitation to it from the selection.
void InviteFrom(QWidget* window, Host& host, const char* address)
{
    Trigger(window, u"新游戏--局域网对战"_s);
    host.Game()->site->FireOnSendDataResult(address, "PELORIN_KEY_ASKPLGUIN", 0);
    QDialog* selection = window->findChild<QDialog*>();
    ASSERT_NE(selection, nullptr);
    auto* list = selection->findChild<QTreeWidget*>();
    ASSERT_GE(list->topLevelItemCount(), 1);
    list->topLevelItem(list->topLevelItemCount() - 1)->setSelected(true);
    QMetaObject::invokeMethod(selection, "accept");
}

TEST(PelorinPlugin, LoadsFromThePluginsFolderAndPlaysTheComputerToTheEnd)
{
    ModalAnswers answers;
    Host host("198.18.0.1");
    ASSERT_TRUE(host.list.SkippedLibraries().empty());
    CPluginInfo* game = host.Game();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->name, "\xBA\xDA\xB0\xD7\xC6\xE5\xD3\xCE\xCF\xB7");  // "黑白棋游戏" in GBK
    EXPECT_EQ(game->progId, "Tovik.PelorinGame");
    IDispatch* site = nullptr;
    ASSERT_EQ(game->plugin->GetSite(&site), S_OK);
    EXPECT_EQ(site, game->siteInterface);
    site->Release();
    EXPECT_EQ(game->plugin->GetSite(nullptr), E_INVALIDARG);

    QWidget* window = NewGameWindow([&] { game->plugin->ShowSettings(); });
    ASSERT_NE(window, nullptr);
    Trigger(window, u"高级"_s);
    Trigger(window, u"新游戏--人机对战"_s);
    const auto over = [&] {
        return answers.Saw(u"虽然你很历害"_s) || answers.Saw(u"让你一次"_s) || answers.Saw(u"我没好好下"_s);
    };
    // The user's move: the first cell, in order, that the board takes.
    for (int turn = 0; turn < 64 && !over(); ++turn) {
        const QString before = Status(window);
        for (int cell = kFirstCell; cell <= kLastCell && Status(window) == before && !over(); ++cell)
            ClickCell(window, cell);
        ASSERT_TRUE(PumpUntil([&] { return over() || Status(window).endsWith(u"现该你了!"_s); },
                              std::chrono::seconds(30)));
    }
    EXPECT_TRUE(over());
    // Letting the plug-in go closes its window.
    host.list.Clear();
    EXPECT_TRUE(PumpUntil([] { return GameWindows().empty(); }));
}

TEST(PelorinPlugin, TwoHostsInvitePlayChatTakeBackAndPart)
{
    ModalAnswers answers;
    Host a("198.18.0.1");
    Host b("198.18.0.2");
    ASSERT_NE(a.Game(), nullptr);
    ASSERT_NE(b.Game(), nullptr);

    // A opens the game, asks for a LAN game; the probe's answer lists B, and A invites B.
    QWidget* windowA = NewGameWindow([&] { a.Game()->plugin->ShowSettings(); });
    ASSERT_NE(windowA, nullptr);
    a.Game()->site->FireOnSendDataResult("198.18.0.3", "PELORIN_KEY_ASKPLGUIN", -1);
    InviteFrom(windowA, a, "198.18.0.2");
    EXPECT_EQ(windowA->findChild<QDialog*>()->findChild<QTreeWidget*>()->topLevelItemCount(), 1)
        << "a failed probe is not listed";
    ASSERT_TRUE(PumpUntil([&] { return !b.untaken.empty(); }));
    EXPECT_EQ(b.untaken.back(), "PELORIN_KEY_ASKCOMEGAME") << "the invitation waits as a notice";

    // B accepts from the notice: both windows show the game, A plays black.
    QWidget* windowB = NewGameWindow([&] { b.Press("PELORIN_KEY_ASKCOMEGAME", u"接受"_s); });
    ASSERT_NE(windowB, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Messages(windowA).contains(u"由你先下"_s); }));
    EXPECT_TRUE(windowB->findChild<QPlainTextEdit*>(u"opponent"_s)->toPlainText().contains(u"198.18.0.1"_s));

    const auto boardsAgree = [&] { return BoardImage(windowA) == BoardImage(windowB); };
    ClickCell(windowB, 43);  // not B's turn
    ClickCell(windowA, 34);
    ASSERT_TRUE(PumpUntil([&] { return Status(windowB).endsWith(u"现该你了!"_s); }));
    EXPECT_TRUE(boardsAgree());
    ClickCell(windowB, 33);
    ASSERT_TRUE(PumpUntil([&] { return Status(windowA).endsWith(u"现该你了!"_s); }));
    EXPECT_TRUE(boardsAgree());

    // A move from a host that is not the opponent changes nothing.
    const QImage before = BoardImage(windowA);
    Arrive(a, "198.18.0.9", "PELORIN_KEY_PLAYER", 43);
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(BoardImage(windowA), before);

    // Chat both ways.
    windowA->findChild<QLineEdit*>(u"chatInput"_s)->setText(u"你好"_s);
    windowA->findChild<QPushButton*>(u"send"_s)->click();
    ASSERT_TRUE(PumpUntil([&] { return Messages(windowB).contains(u"  你好"_s); }));

    // A asks to take back; B agrees: both boards go back to the start.
    answers.sayYes = [](const QString& text) { return text.contains(u"悔棋"_s); };
    Trigger(windowA, u"悔棋"_s);
    ASSERT_TRUE(PumpUntil([&] { return answers.Saw(u"对方想悔棋，您是否同意?"_s); }));
    ASSERT_TRUE(PumpUntil([&] { return Messages(windowA).contains(u"对方同意您悔棋"_s); }));
    EXPECT_TRUE(boardsAgree());
    EXPECT_TRUE(Messages(windowA).contains(u"系统"_s));

    // The turn is A's again: A moves, then B closes its window and A is told.
    ClickCell(windowA, 34);
    ASSERT_TRUE(PumpUntil([&] { return Status(windowB).endsWith(u"现该你了!"_s); }));
    EXPECT_TRUE(boardsAgree());
    answers.sayYes = [](const QString&) { return true; };
    windowB->close();
    ASSERT_TRUE(PumpUntil([&] { return answers.Saw(u"对方强制离开了！"_s); }));
    EXPECT_TRUE(windowA->findChild<QPlainTextEdit*>(u"opponent"_s)->toPlainText().isEmpty());
}

TEST(PelorinPlugin, AnUninvitedOrLateAcceptanceStartsNoGame)
{
    ModalAnswers answers;
    Host a("198.18.0.1");
    Host b("198.18.0.2");

    // An acceptance nobody asked for opens nothing.
    Arrive(a, "198.18.0.2", "PELORIN_KEY_AGREEGAME");
    PumpFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(GameWindows().empty());

    // A invites B, then starts playing the computer; B's late acceptance gets the late notice, whose
    // "邀请" button invites A back.
    QWidget* windowA = NewGameWindow([&] { a.Game()->plugin->ShowSettings(); });
    ASSERT_NE(windowA, nullptr);
    InviteFrom(windowA, a, "198.18.0.2");
    ASSERT_TRUE(PumpUntil([&] { return !b.untaken.empty(); }));
    Trigger(windowA, u"新游戏--人机对战"_s);
    ClickCell(windowA, 34);
    QWidget* windowB = NewGameWindow([&] { b.Press("PELORIN_KEY_ASKCOMEGAME", u"接受"_s); });
    ASSERT_NE(windowB, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return b.untaken.back() == "PELORIN_KEY_ACKAGREEGAME"; }));
    EXPECT_TRUE(Status(windowA).startsWith(u"人机对战"_s)) << "A keeps its game";
    b.Press("PELORIN_KEY_ACKAGREEGAME", u"邀请"_s);
    ASSERT_TRUE(PumpUntil([&] { return !a.untaken.empty(); }));
    EXPECT_EQ(a.untaken.back(), "PELORIN_KEY_ASKCOMEGAME");

    // A refuses: B hears it as a notice.
    a.Press("PELORIN_KEY_ASKCOMEGAME", u"拒绝"_s);
    ASSERT_TRUE(PumpUntil([&] { return b.untaken.back() == "PELORIN_KEY_REFUSEGAME"; }));
}

}  // namespace
