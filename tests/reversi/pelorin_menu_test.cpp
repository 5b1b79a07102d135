// The Reversi plug-in with the program's root object and menus: the two items it adds as it starts
// and removes as it ends, what its items do when chosen (the game window; the invitation of a chat
// window's partner with its refusals), and the LAN opponents it lists from the program's users.
#include "reversi/fake_object_model.h"
#include "reversi/modal_answers.h"
#include "reversi/pelorin_hosts.h"

#include <QDialog>

namespace {

const FakeUser kUserB{u"老王"_s, u"host-b"_s, u"wang"_s, u"研发部"_s, u"同事"_s, u"198.18.0.2"_s, u"2.5a"_s};

// A root offering a menu object and the users.
struct ProgramObjects {
    ProgramObjects()
    {
        root->menu = menu;
        menu->AddRef();
    }
    ~ProgramObjects()
    {
        menu->Release();
        root->Release();
    }
    FakeRoot* root = new FakeRoot;
    FakeMenu* menu = new FakeMenu;
};

// A selection as a chat window gives it: a list of the partners' sets.
VARIANT Partners(const std::vector<std::pair<QString, QString>>& ipAndVersion)
{
    void* made = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TKDataCollection, nullptr, CLSCTX_ALL, IID_ITKDataCollection, &made), S_OK);
    auto* partners = static_cast<ITKDataCollection*>(made);
    for (const auto& [ip, version] : ipAndVersion) {
        CoCreateInstance(CLSID_TKData, nullptr, CLSCTX_ALL, IID_ITKData, &made);
        auto* partner = static_cast<ITKData*>(made);
        partner->SetString(ToBstr(u"TK_UserIP"_s).get(), ToBstr(ip).get());
        partner->SetString(ToBstr(u"TK_Version"_s).get(), ToBstr(version).get());
        partners->Add(partner);
        partner->Release();
    }
    VARIANT selection;
    VariantInit(&selection);
    selection.vt = VT_DISPATCH;
    selection.pdispVal = partners;
    return selection;
}

HRESULT ChooseInvite(ProgramObjects& objects, VARIANT selection)
{
    const HRESULT hr =
        objects.menu->Callback(TK_MenuChatPlugins)->OnCommand(TK_MenuChatPlugins,
                                                              objects.menu->Find(TK_MenuChatPlugins)->id, selection);
    VariantClear(&selection);
    return hr;
}

TEST(PelorinMenus, TheTwoItemsComeWithInitAndGoWithUninit)
{
    ProgramObjects objects;
    Host host("198.18.0.1", objects.root);
    ASSERT_NE(host.Game(), nullptr);
    ASSERT_EQ(objects.menu->items.size(), 2u);
    const FakeMenuItem* game = objects.menu->Find(TK_MenuTray);
    const FakeMenuItem* invite = objects.menu->Find(TK_MenuChatPlugins);
    ASSERT_TRUE(game != nullptr && invite != nullptr);
    EXPECT_EQ(game->anchor, u"退出(&C)"_s);
    EXPECT_EQ(game->path, u"休闲游戏||@@黑白棋游戏"_s);
    EXPECT_EQ(game->order, 50);
    EXPECT_EQ(invite->anchor, QString());
    EXPECT_EQ(invite->path, u"邀请对方玩黑白棋游戏"_s);
    EXPECT_EQ(invite->order, 150);
    EXPECT_EQ(game->callback, invite->callback);

    // Opening a menu changes neither item.
    BSTR caption = nullptr;
    std::int32_t state = 0;
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(objects.menu->Callback(TK_MenuTray)->OnUpdate(TK_MenuTray, game->id, empty, &caption, &state), S_OK);
    EXPECT_EQ(caption, nullptr);
    EXPECT_EQ(state, 0);

    // The game item opens the game window; letting the plug-in go takes both items and the window.
    QWidget* window = NewGameWindow([&] {
        EXPECT_EQ(objects.menu->Callback(TK_MenuTray)->OnCommand(TK_MenuTray, game->id, empty), S_OK);
    });
    ASSERT_NE(window, nullptr);
    host.list.Clear();
    EXPECT_TRUE(objects.menu->items.empty());
    EXPECT_TRUE(PumpUntil([] { return GameWindows().empty(); }));
}

TEST(PelorinMenus, WithoutRootOrMenuTheGameStartsWithoutItems)
{
    FakeRoot* menuless = new FakeRoot;
    {
        Host withoutRoot("198.18.0.1");
        Host withoutMenu("198.18.0.2", menuless);
        for (Host* host : {&withoutRoot, &withoutMenu}) {
            ASSERT_NE(host->Game(), nullptr);
            QWidget* window = NewGameWindow([&] { host->Game()->plugin->ShowSettings(); });
            EXPECT_NE(window, nullptr) << "the game still opens from the plug-in's settings";
        }
    }
    menuless->Release();

    // A menu that refuses the removal does not stop the rest of the clean-up.
    ProgramObjects objects;
    objects.menu->refuseRemoval = true;
    Host host("198.18.0.1", objects.root);
    ASSERT_NE(NewGameWindow([&] { host.Game()->plugin->ShowSettings(); }), nullptr);
    host.list.Clear();
    EXPECT_TRUE(PumpUntil([] { return GameWindows().empty(); }));
}

TEST(PelorinMenus, TheInviteItemActsOnlyOnOnePartnerThatRunsPlugins)
{
    ModalAnswers answers;
    ProgramObjects objects;
    Host a("198.18.0.1", objects.root);

    // Not exactly one partner, or a single set instead of a list: nothing at all.
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(ChooseInvite(objects, empty), S_OK);
    EXPECT_EQ(ChooseInvite(objects, Partners({})), S_OK);
    EXPECT_EQ(ChooseInvite(objects, Partners({{u"198.18.0.2"_s, u"2.5a"_s}, {u"198.18.0.3"_s, u"2.5a"_s}})), S_OK);
    void* made = nullptr;
    CoCreateInstance(CLSID_TKData, nullptr, CLSCTX_ALL, IID_ITKData, &made);
    static_cast<ITKData*>(made)->SetString(ToBstr(u"TK_UserIP"_s).get(), ToBstr(u"198.18.0.2"_s).get());
    VARIANT single;
    single.vt = VT_DISPATCH;
    single.pdispVal = static_cast<ITKData*>(made);
    EXPECT_EQ(ChooseInvite(objects, single), S_OK);
    PumpFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(a.sentTo.empty());
    EXPECT_TRUE(answers.texts.isEmpty());

    // A partner of a version without plug-ins is told so, and nothing is sent.
    for (const QString& version : {u"2.4"_s, QString()}) {
        answers.texts.clear();
        ChooseInvite(objects, Partners({{u"198.18.0.2"_s, version}}));
        EXPECT_TRUE(answers.Saw(u"对方版本不支持插件！"_s)) << version.toStdString();
    }
    EXPECT_TRUE(a.sentTo.empty());

    // A partner whose program is not there, or does not run the game: the probe's outcome is shown.
    ChooseInvite(objects, Partners({{u"198.18.0.7"_s, u"2.5a"_s}}));
    ASSERT_TRUE(PumpUntil([&] { return answers.Saw(u"网络原因或异常错误。请检查"_s); }));
    a.Game()->site->FireOnSendDataResult("198.18.0.8", "PELORIN_KEY_ASKBUDDYPLGUIN", -4);
    EXPECT_TRUE(answers.Saw(u"对方没有黑白棋插件！"_s));
    EXPECT_EQ(a.sentTo, std::vector<std::string>{"198.18.0.7 PELORIN_KEY_ASKBUDDYPLGUIN"})
        << "no invitation follows a failed probe";
}

TEST(PelorinMenus, AnInvitationFromTheChatMenuStartsAGameWithNamedPlayers)
{
    ModalAnswers answers;
    ProgramObjects objectsA;
    ProgramObjects objectsB;
    objectsA.root->users = {kUserB};
    objectsB.root->users = {{u"小李"_s, u"host-a"_s, u"li"_s, u"研发部"_s, u"同事"_s, u"198.18.0.1"_s, u"2.5a"_s}};
    Host a("198.18.0.1", objectsA.root);
    Host b("198.18.0.2", objectsB.root);

    // A played the computer earlier and left that game unfinished: a closed window keeps no game that
    // the acceptance would have to yield to.
    QWidget* earlier = NewGameWindow([&] { a.Game()->plugin->ShowSettings(); });
    ASSERT_NE(earlier, nullptr);
    Trigger(earlier, u"新游戏--人机对战"_s);
    ClickCell(earlier, 34);
    ASSERT_TRUE(PumpUntil([&] { return Status(earlier).endsWith(u"现该你了!"_s); }));
    earlier->close();
    ASSERT_TRUE(PumpUntil([] { return GameWindows().empty(); }));

    // A chooses the item in the chat window with B: the probe finds the game at B, the invitation
    // follows and waits at B as a notice.
    ChooseInvite(objectsA, Partners({{u"198.18.0.2"_s, u"2.5a"_s}}));
    ASSERT_TRUE(PumpUntil([&] { return !b.untaken.empty(); }));
    EXPECT_EQ(b.untaken.back(), "PELORIN_KEY_ASKCOMEGAME");
    EXPECT_EQ(a.sentTo, (std::vector<std::string>{"198.18.0.2 PELORIN_KEY_ASKBUDDYPLGUIN",
                                                  "198.18.0.2 PELORIN_KEY_ASKCOMEGAME"}));

    // B accepts: both windows name the opponent as "memo name(host name)".
    QWidget* windowB = NewGameWindow([&] { b.Press("PELORIN_KEY_ASKCOMEGAME", u"接受"_s); });
    ASSERT_NE(windowB, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return GameWindows().size() == 2; }));
    QWidget* windowA = nullptr;
    for (QWidget* window : GameWindows())
        if (window != windowB) windowA = window;
    EXPECT_EQ(windowA->findChild<QPlainTextEdit*>(u"opponent"_s)->toPlainText(),
              u"对手姓名:老王(host-b)\nIP:198.18.0.2"_s);
    EXPECT_EQ(windowB->findChild<QPlainTextEdit*>(u"opponent"_s)->toPlainText(),
              u"对手姓名:小李(host-a)\nIP:198.18.0.1"_s);
    EXPECT_TRUE(Messages(windowA).contains(u"由你先下"_s));
    EXPECT_TRUE(b.untaken.back() != "PELORIN_KEY_ACKAGREEGAME") << "no late-acceptance notice";
    windowB->findChild<QLineEdit*>(u"chatInput"_s)->setText(u"来吧"_s);
    windowB->findChild<QPushButton*>(u"send"_s)->click();
    ASSERT_TRUE(PumpUntil([&] { return Messages(windowA).contains(u"老王(host-b) "_s); }));
}

TEST(PelorinMenus, TheOpponentListShowsTheUsersWhoseGameAnswered)
{
    ModalAnswers answers;
    ProgramObjects objects;
    Host a("198.18.0.1", objects.root);
    Host b("198.18.0.2");
    QWidget* window = NewGameWindow([&] { a.Game()->plugin->ShowSettings(); });
    ASSERT_NE(window, nullptr);

    // Nobody who can run plug-ins: no probe at all.
    objects.root->users = {{u"旧版"_s, u"old"_s, {}, {}, {}, u"198.18.0.5"_s, u"2.4"_s},
                           {u"IPMSG"_s, u"plain"_s, {}, {}, {}, u"198.18.0.6"_s, {}}};
    Trigger(window, u"新游戏--局域网对战"_s);
    PumpFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(a.sentTo.empty());
    auto* selection = window->findChild<QDialog*>();
    ASSERT_NE(selection, nullptr);
    selection->reject();
    ASSERT_TRUE(PumpUntil([&] { return window->findChild<QDialog*>() == nullptr; }));

    // Of the users who can, the one whose game answers is listed with the program's names for it; the
    // host that does not answer is not, and the program's own entry is not asked.
    objects.root->myIp = u"198.18.0.1"_s;
    objects.root->users.push_back({u"我"_s, u"host-a"_s, {}, {}, {}, u"198.18.0.1"_s, u"2.5a"_s});
    objects.root->users.push_back(kUserB);
    objects.root->users.push_back({u"无人"_s, u"gone"_s, {}, {}, {}, u"198.18.0.9"_s, u"2.5a"_s});
    Trigger(window, u"新游戏--局域网对战"_s);
    ASSERT_TRUE(PumpUntil([&] { return a.sentTo.size() == 2; }));
    EXPECT_EQ(a.sentTo, (std::vector<std::string>{"198.18.0.2 PELORIN_KEY_ASKPLGUIN",
                                                  "198.18.0.9 PELORIN_KEY_ASKPLGUIN"}));
    auto* list = window->findChild<QDialog*>()->findChild<QTreeWidget*>();
    ASSERT_TRUE(PumpUntil([&] { return list->topLevelItemCount() == 1; }));
    PumpFor(std::chrono::milliseconds(30));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QStringList row;
    for (int column = 0; column < list->columnCount(); ++column)
        row << list->topLevelItem(0)->text(column);
    EXPECT_EQ(row, (QStringList{u"老王"_s, u"host-b"_s, u"wang"_s, u"研发部"_s, u"同事"_s, u"198.18.0.2"_s}));
}

}  // namespace
