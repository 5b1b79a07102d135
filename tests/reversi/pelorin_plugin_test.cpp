// The Reversi plug-in as the program meets it: the built library, copied into a Plugins folder, is
// loaded through the plug-in list, names itself, opens its game window and plays a game against the
// computer to its end; and two hosts, each with its own plug-in list and the data channel faked
// between them, invite, play, chat, take back and part, with their boards alike at every step.
#include "platform/com_ptr.h"
#include "plugins/tk_data.h"
#include "reversi/lan_game_messages.h"
#include "reversi/modal_answers.h"
#include "reversi/pelorin_hosts.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <utility>

namespace {

// A opens its game window and invites B, who accepts in the notice; both windows show the game, A
// to move first. Null windows when a step failed.
std::pair<QWidget*, QWidget*> StartLanGame(Host& a, Host& b)
{
    QWidget* windowA = NewGameWindow([&] { a.Game()->plugin->ShowSettings(); });
    if (windowA == nullptr) return {};
    InviteFrom(windowA, a, b.OwnAddress().c_str());
    if (!PumpUntil([&] { return !b.untaken.empty(); })) return {};
    QWidget* windowB = NewGameWindow([&] { b.Press("PELORIN_KEY_ASKCOMEGAME", u"接受"_s); });
    if (windowB == nullptr || !PumpUntil([&] { return Messages(windowA).contains(u"由你先下"_s); }))
        return {};
    return {windowA, windowB};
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
    EXPECT_TRUE(Messages(windowA).contains(u"已向 198.18.0.2 发出黑白棋游戏邀请"_s));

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

    // A and B move, then on A's turn B closes its window: A is told, and its status no longer gives it
    // the move.
    ClickCell(windowA, 34);
    ASSERT_TRUE(PumpUntil([&] { return Status(windowB).endsWith(u"现该你了!"_s); }));
    ClickCell(windowB, 33);
    ASSERT_TRUE(PumpUntil([&] { return Status(windowA).endsWith(u"现该你了!"_s); }));
    EXPECT_TRUE(boardsAgree());
    answers.sayYes = [](const QString&) { return true; };
    windowB->close();
    ASSERT_TRUE(PumpUntil([&] { return answers.Saw(u"对方强制离开了！"_s); }));
    EXPECT_TRUE(windowA->findChild<QPlainTextEdit*>(u"opponent"_s)->toPlainText().isEmpty());
    EXPECT_TRUE(Status(windowA).endsWith(u"对方已离开，点击开始菜单开始新游戏。"_s)) << Status(windowA).toStdString();
}

// An invitation from the chat's menu (the partner has the game: its answer to the probe), with no game
// window open, says in a box that it went out; the box holds nothing up and goes when the game starts.
TEST(PelorinPlugin, AnInvitationFromTheChatSaysThatItWentOut)
{
    ModalAnswers answers;
    Host a("198.18.0.1");
    Host b("198.18.0.2");
    const auto sentBox = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) return box;
        return static_cast<QMessageBox*>(nullptr);
    };
    a.Game()->site->FireOnSendDataResult("198.18.0.2", "PELORIN_KEY_ASKBUDDYPLGUIN", 0);
    ASSERT_TRUE(PumpUntil([&] { return sentBox() != nullptr; }));
    EXPECT_TRUE(sentBox()->text().contains(u"已向 198.18.0.2 发出黑白棋游戏邀请"_s));
    ASSERT_TRUE(PumpUntil([&] { return !b.untaken.empty(); }));
    EXPECT_EQ(b.untaken.back(), "PELORIN_KEY_ASKCOMEGAME");

    // B accepts while the box is still up: A's game starts all the same, and the box goes.
    QWidget* windowB = NewGameWindow([&] { b.Press("PELORIN_KEY_ASKCOMEGAME", u"接受"_s); });
    ASSERT_NE(windowB, nullptr);
    ASSERT_TRUE(PumpUntil([] { return GameWindows().size() == 2; }));
    EXPECT_TRUE(PumpUntil([&] { return sentBox() == nullptr; }));
}

// Leaving by the menu's "退出" tells the opponent as the close box does; game data that reaches a
// host whose game window is closed is dropped, not left for an empty notice.
TEST(PelorinPlugin, LeavingByTheMenuTellsTheOpponentAndLateGameDataIsDropped)
{
    ModalAnswers answers;
    Host a("198.18.0.1");
    Host b("198.18.0.2");
    const auto [windowA, windowB] = StartLanGame(a, b);
    ASSERT_NE(windowB, nullptr);
    ClickCell(windowA, 34);
    ASSERT_TRUE(PumpUntil([&] { return Status(windowB).endsWith(u"现该你了!"_s); }));

    answers.sayYes = [](const QString&) { return true; };
    Trigger(windowB, u"退    出"_s);
    EXPECT_TRUE(answers.Saw(u"您这局还没有结束"_s));
    ASSERT_TRUE(PumpUntil([&] { return answers.Saw(u"对方强制离开了！"_s); }));
    ASSERT_TRUE(PumpUntil([&] { return GameWindows() == std::set<QWidget*>{windowA}; }));

    b.untaken.clear();
    for (const char* key : {"PELORIN_KEY_PLAYER", "PELORIN_KEY_CHAT", "PELORIN_KEY_SYSINFO"}) {
        SCOPED_TRACE(key);
        Arrive(b, "198.18.0.1", key, 43);
        EXPECT_TRUE(b.untaken.empty()) << "no notice for a game no longer open";
        PumpFor(std::chrono::milliseconds(30));
        EXPECT_TRUE(GameWindows() == std::set<QWidget*>{windowA});
    }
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

// A game message from the address, as the opponent's plug-in would send it, taken in at once.
void ArriveMessage(Host& host, const char* from, const LanGameMessage& message)
{
    auto set = ComPtr<CTKData>::Adopt(new CTKData);
    for (const auto& [key, value] : EncodeLanMessage(message)) {
        if (const auto* number = std::get_if<qint32>(&value)) {
            set->SetLong(ScopedBstr::FromText(key), *number);
        } else {
            set->SetString(ScopedBstr::FromText(key), ScopedBstr::FromText(std::get<QString>(value)));
        }
    }
    set->SetString(ScopedBstr("TK_ModuleClsID"), ScopedBstr(kGameClass));
    CByteBuffer image;
    CDataObjectStream(set.Get()).Serialize(&image, TRUE);
    TakeInPluginData(host.list, image, htonl(ParseIpAddress(from)));
}

TEST(PelorinPlugin, TheOpponentsBoxesOpenOneAtATimeAndNeverInsideItsMessage)
{
    ModalAnswers answers;
    Host a("198.18.0.1");
    Host b("198.18.0.2");
    QWidget* windowA = StartLanGame(a, b).first;
    ASSERT_NE(windowA, nullptr);

    // Boxes shown at once, watched while the opponent's notices come in.
    int mostShown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown += qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
        mostShown = std::max(mostShown, shown);
    });
    watch.start(1);
    LanGameMessage notice;
    notice.kind = LanMessageKind::kSysInfo;
    notice.sysType = 1;
    notice.text = u"第二条"_s;
    QTimer::singleShot(0, [&a, notice] { ArriveMessage(a, "198.18.0.2", notice); });
    notice.text = u"第一条"_s;
    const qsizetype answeredBefore = answers.texts.size();
    ArriveMessage(a, "198.18.0.2", notice);
    EXPECT_EQ(answers.texts.size(), answeredBefore) << "a box opened while the message was taken in";
    ASSERT_TRUE(PumpUntil([&] { return answers.Saw(u"第一条"_s) && answers.Saw(u"第二条"_s); }))
        << answers.texts.join(u"|"_s).toStdString() << " / " << Messages(windowA).toStdString();
    EXPECT_LE(mostShown, 1);
}

}  // namespace
