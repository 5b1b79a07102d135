/*
 * Checks how menu items added by plug-ins are stored, placed into a QMenu, refreshed and run.
 * Items go into a table that outlives each menu, either through AddPluginMenuItem or through the
 * COM object's AddItem, and the id they get there identifies them afterwards.
 * InsertPluginMenuItems then merges the items of one kind into a built menu, UpdatePluginMenuItems
 * asks their callbacks for caption and state, and RunPluginMenuCommand or a CommandTable passes a
 * click back to the callback. Since the table is shared by the whole process, the tests must clear
 * it between cases.
 */
#include "controls/command_table.h"
#include "controls/icon_menu.h"
#include "controls/menu_table.h"
#include "controls/plugin_menus.h"
#include "controls/tk_menu.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <stdexcept>

namespace {

// Records what the program asks; answers OnUpdate with the caption and state it is given.
class RecordingCallback : public DispatchObject<ITKMenuCallback> {
public:
    // The throw comes before the record, so a faulting call leaves no entry in commands. The
    // E_FAIL is deliberate in its effect: RunPluginMenuCommand is still expected to report true,
    // so the callback's result does not decide whether a command counts as handled.
    HRESULT OnCommand(std::int32_t kind, std::int32_t id, VARIANT selection) override
    {
        if (throwing) throw std::runtime_error("plug-in fault");
        commands.push_back({kind, id, selection.vt});
        return E_FAIL;
    }
    // The state is written on each call that does not throw, but the caption just when there is
    // one to give. An empty answerCaption leaves the caller's pointer untouched, which the caller
    // takes as "keep the present text". By COM convention the caller frees a string returned this
    // way.
    HRESULT OnUpdate(std::int32_t kind, std::int32_t, VARIANT selection, BSTR* caption, std::int32_t* state) override
    {
        if (throwing) throw std::runtime_error("plug-in fault");
        updatedKinds.push_back(kind);
        EXPECT_EQ(selection.vt, VT_EMPTY);
        if (!answerCaption.empty()) *caption = GbkToBstr(answerCaption);
        *state = answerState;
        return S_OK;
    }
    struct Command {
        std::int32_t kind, id;
        VARTYPE vt;
    };
    std::vector<Command> commands;
    std::vector<std::int32_t> updatedKinds;
    std::string answerCaption;
    std::int32_t answerState = 0;
    bool throwing = false;

protected:
    void* InterfaceFor(const IID& iid) override
    {
        // The pointer leaves as void*, so it must first be cast to the interface the receiver will
        // read it as; the address of the whole object need not be the same.
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKMenuCallback;
        return offered ? static_cast<ITKMenuCallback*>(this) : nullptr;
    }
};

class PluginMenus : public ::testing::Test {
protected:
    // The item table is not part of the fixture, so items left here would show up in the menus of
    // the next test.
    void TearDown() override { ClearPluginMenuItems(); }
    std::int32_t Add(std::int32_t kind, const std::string& anchor, const std::string& path, std::int32_t order = 0)
    {
        // Starts at an id that is never expected, so that a call which fails to write one is
        // noticed. As S_OK is required, a repeated path of the same kind cannot be added through
        // this helper.
        std::int32_t id = -1;
        EXPECT_EQ(AddPluginMenuItem(kind, anchor, callback.Get(), path, order, &id), S_OK) << path;
        return id;
    }
    ComPtr<RecordingCallback> callback = ComPtr<RecordingCallback>::Adopt(new RecordingCallback);
};

// The menu's items as "text" lines, "-" for a separator and "text>" before a submenu's items, which
// are indented.
std::string Layout(QMenu* menu, const std::string& indent = "")
{
    std::string out;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out += indent + "-\n";
        } else if (action->menu() != nullptr) {
            // A submenu hangs on an action of its parent, so the recursion follows action->menu()
            // and indents two more spaces per level.
            out += indent + QStringToGbk(action->text()) + ">\n" + Layout(action->menu(), indent + "  ");
        } else {
            out += indent + QStringToGbk(action->text()) + "\n";
        }
    }
    return out;
}

// The base menu of the layout tests. Without plug-in items Layout gives "打开\n休闲游戏>\n
// 五子棋\n-\n退出(&C)\n".
std::unique_ptr<QMenu> TrayLike()
{
    return BuildMenu({MenuCommand(1, "打开"), Submenu("休闲游戏", {MenuCommand(2, "五子棋")}), MenuSeparator(),
                      MenuCommand(3, "退出(&C)")});
}

TEST_F(PluginMenus, ItemsGoWhereTheirPathAnchorAndOrderSay)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> items;  // anchor, path (orders 150, 50, ...)
        std::string layout;
    };
    // In a path "@@" divides the levels, and "||" at the start or end of a level asks for a
    // separator on that side. For a new submenu the separators appear when it is appended but not
    // when it goes before a found anchor; a command gets them in both places. The lone "||" passes
    // the test for a start and for an end marker with the same two characters, which leaves a
    // command with empty text between two separators.
    const std::vector<Case> cases = {
        {"lower order first, each before its anchor",
         {{"退出(&C)", "B"}, {"退出(&C)", "A"}},
         "打开\n休闲游戏>\n  五子棋\n-\nA\nB\n退出(&C)\n"},
        {"a missing anchor appends", {{"没有", "X"}}, "打开\n休闲游戏>\n  五子棋\n-\n退出(&C)\nX\n"},
        {"an existing submenu takes the command", {{"退出(&C)", "休闲游戏@@黑白棋"}},
         "打开\n休闲游戏>\n  五子棋\n  黑白棋\n-\n退出(&C)\n"},
        {"a new submenu before the anchor, without separators", {{"退出(&C)", "牌类||@@桥牌"}},
         "打开\n休闲游戏>\n  五子棋\n-\n牌类>\n  桥牌\n退出(&C)\n"},
        {"a new submenu at the end with its separators", {{"没有", "||牌类||@@桥牌"}},
         "打开\n休闲游戏>\n  五子棋\n-\n退出(&C)\n-\n牌类>\n  桥牌\n-\n"},
        {"a leading @@ stays in the text", {{"打开", "@@X"}}, "@@X\n打开\n休闲游戏>\n  五子棋\n-\n退出(&C)\n"},
        {"separators around a command before a found anchor", {{"打开", "||X||"}},
         "-\nX\n-\n打开\n休闲游戏>\n  五子棋\n-\n退出(&C)\n"},
        {"an empty anchor names no separator: appended with its separators", {{"", "||X||"}},
         "打开\n休闲游戏>\n  五子棋\n-\n退出(&C)\n-\nX\n-\n"},
        {"a two-character marker alone gives both separators", {{"没有", "||"}},
         "打开\n休闲游戏>\n  五子棋\n-\n退出(&C)\n-\n\n-\n"},
        {"the next level's look-up is its raw text inside the submenu", {{"退出(&C)", "休闲游戏@@五子棋"}},
         "打开\n休闲游戏>\n  五子棋\n  五子棋\n-\n退出(&C)\n"},
    };
    for (const Case& c : cases) {
        // Orders fall by 100 per item. In the first case B gets 150 and A gets 50, so A must come
        // out first although it was added last.
        std::int32_t order = 150;
        for (const auto& [anchor, path] : c.items) {
            Add(TK_MenuTray, anchor, path, order);
            order -= 100;
        }
        // This item's anchor does exist in the tray menu, so a missing check of the kind would put
        // "another kind" into the layout.
        Add(TK_MenuStatus, "打开", "another kind");
        const std::unique_ptr<QMenu> menu = TrayLike();
        InsertPluginMenuItems(TK_MenuTray, menu.get());
        EXPECT_EQ(Layout(menu.get()), c.layout) << c.name;
        // Without this the next case would also show the items of this one, and an equal path of
        // the same kind would be refused.
        ClearPluginMenuItems();
    }
}

TEST_F(PluginMenus, InsertedItemsCarryTheirIdsAndTheTableStaysAsItWas)
{
    const std::int32_t first = Add(TK_MenuTray, "退出(&C)", "甲");
    const std::int32_t second = Add(TK_MenuTray, "退出(&C)", "乙@@丙");
    EXPECT_GE(first, 40000);
    // Ids are handed out in sequence, whatever the depth of the path.
    EXPECT_EQ(second, first + 1);
    const std::unique_ptr<QMenu> menu = TrayLike();
    InsertPluginMenuItems(TK_MenuTray, menu.get());
    // A null menu must be accepted and change nothing.
    InsertPluginMenuItems(TK_MenuTray, nullptr);
    EXPECT_EQ(FindMenuCommand(menu.get(), first)->text(), GbkToQString("甲"));
    // The id belongs to the last level of the path: "丙" is the command, while "乙" is merely the
    // submenu made to hold it.
    EXPECT_EQ(FindMenuCommand(menu.get(), second)->text(), GbkToQString("丙"));
    // Inserting reads the table without using it up, so the same items can go into the next menu
    // that is built.
    EXPECT_EQ(PluginMenuItems().size(), 2U);
}

TEST_F(PluginMenus, AddAndRemoveRefuseDuplicatesAndStrangers)
{
    const ComPtr<ITKMenu> menu = [] {
        // The class has to be registered before CoCreateInstance can find it by its CLSID.
        RegisterMenuClass();
        ComPtr<ITKMenu> made;
        EXPECT_EQ(CoCreateInstance(CLSID_TKMenu, nullptr, CLSCTX_ALL, IID_ITKMenu, made.OutVoid()), S_OK);
        return made;
    }();
    ASSERT_TRUE(menu);
    const ScopedBstr anchor("退出(&C)"), path("游戏@@黑白棋");
    std::int32_t id = 0;
    ASSERT_EQ(menu->AddItem(TK_MenuTray, anchor, callback.Get(), path, 0, &id), S_OK);
    // The same path again, through another object: the first id comes back with the error.
    ComPtr<ITKMenu> other;
    // A second object sees the first one's items, because the table belongs to neither of them.
    CoCreateInstance(CLSID_TKMenu, nullptr, CLSCTX_ALL, IID_ITKMenu, other.OutVoid());
    std::int32_t again = 0;
    EXPECT_EQ(other->AddItem(TK_MenuTray, anchor, callback.Get(), path, 0, &again), E_FAIL);
    EXPECT_EQ(again, id);
    // Another kind may have the same path; kinds out of range are kept, never shown.
    std::int32_t elsewhere = 0;
    EXPECT_EQ(menu->AddItem(TK_MenuStatus, anchor, callback.Get(), path, 0, &elsewhere), S_OK);
    // This call overwrites elsewhere, which from here on holds the highest id handed out so far;
    // the last check of the test relies on that.
    EXPECT_EQ(menu->AddItem(99, anchor, callback.Get(), path, 0, &elsewhere), S_OK);

    const auto stranger = ComPtr<RecordingCallback>::Adopt(new RecordingCallback);
    // Removal needs kind, id and callback to match together. Here the callback is wrong, in the
    // next line the kind, and both attempts must leave all three items in place.
    EXPECT_EQ(menu->RemoveItem(TK_MenuTray, id, stranger.Get()), E_FAIL);
    EXPECT_EQ(menu->RemoveItem(TK_MenuStatus, id, callback.Get()), E_FAIL);
    EXPECT_EQ(PluginMenuItems().size(), 3U);
    EXPECT_EQ(menu->RemoveItem(TK_MenuTray, id, callback.Get()), S_OK);
    EXPECT_EQ(menu->RemoveItem(TK_MenuTray, id, callback.Get()), E_FAIL);
    // Ids are not reused.
    std::int32_t next = 0;
    EXPECT_EQ(menu->AddItem(TK_MenuTray, anchor, callback.Get(), path, 0, &next), S_OK);
    // The removed item had the lowest of the three ids, yet the same path now gets one above the
    // highest, so an old id cannot come to mean a new item.
    EXPECT_GT(next, elsewhere);
}

TEST_F(PluginMenus, LongTextsAreCutTo255BytesWithoutSplittingACharacter)
{
    // Each character takes two bytes in GBK, so the text has 400 bytes. The anchor is cut to 127
    // whole characters, 254 bytes, as a 255th byte would be half a character. The path starts with
    // a one-byte "x" and so fills the limit exactly: 1 + 254 = 255.
    std::string chinese;
    for (int i = 0; i < 200; ++i) chinese += "中";
    const std::int32_t id = Add(TK_MenuTray, chinese, "x" + chinese);
    const PluginMenuItem* item = FindPluginMenuItem(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->anchor.size(), 254U);
    EXPECT_EQ(item->path.size(), 255U);
}

TEST_F(PluginMenus, OpeningAMenuAsksEachItemForItsStateAndCaption)
{
    const std::int32_t id = Add(TK_MenuTray, "退出(&C)", "甲");
    const std::unique_ptr<QMenu> menu = TrayLike();
    InsertPluginMenuItems(TK_MenuTray, menu.get());
    QAction* item = FindMenuCommand(menu.get(), id);
    struct Case {
        std::int32_t state;
        const char* caption;
        bool enabled, checked;
        const char* text;
    };
    // The rows act on one and the same item, so their order matters. State 1 disables, and of
    // these states just 2 sets the check mark. The third row gives no caption and therefore still
    // shows "新名字" from the second.
    for (const Case& c : {Case{2, "", true, true, "甲"}, Case{1, "新名字", false, false, "新名字"},
                          Case{3, "", true, false, "新名字"}, Case{0, "乙", true, false, "乙"}}) {
        callback->answerState = c.state;
        callback->answerCaption = c.caption;
        UpdatePluginMenuItems(menu.get());
        EXPECT_EQ(item->isEnabled(), c.enabled) << c.state;
        EXPECT_EQ(item->isChecked(), c.checked) << c.state;
        EXPECT_EQ(QStringToGbk(item->text()), c.text) << c.state;
    }
    // Four updates of a menu with one plug-in item make four questions, each with the kind the
    // item was added under.
    EXPECT_EQ(callback->updatedKinds, std::vector<std::int32_t>(4, TK_MenuTray));
    // A failing callback leaves the item as it was.
    callback->throwing = true;
    // The last row left the item enabled, and the exception must neither change that nor escape to
    // the caller.
    UpdatePluginMenuItems(menu.get());
    EXPECT_TRUE(item->isEnabled());
}

TEST_F(PluginMenus, ItemsAbove42000AreNotAskedButStillRun)
{
    std::int32_t id = 0;
    // Adds items until an id passes 42000. The previous id is part of the path, which keeps the
    // paths distinct, since Add would fail on a repeated one.
    while ((id = Add(TK_MenuTray, "", "item " + std::to_string(id))) <= 42000) {
    }
    ClearPluginMenuItems();
    // Clearing empties the table but does not restart the ids, so this lone item still gets one
    // above 42000 and the menu stays small.
    id = Add(TK_MenuTray, "", "late");
    const std::unique_ptr<QMenu> menu = TrayLike();
    InsertPluginMenuItems(TK_MenuTray, menu.get());
    // State 1 would disable the item if it were asked, so finding it enabled shows that the answer
    // was never fetched.
    callback->answerState = 1;
    UpdatePluginMenuItems(menu.get());
    EXPECT_TRUE(FindMenuCommand(menu.get(), id)->isEnabled());
    EXPECT_TRUE(callback->updatedKinds.empty());
    // The upper limit holds for the update alone: the command is still found by its id and reaches
    // the callback.
    EXPECT_TRUE(RunPluginMenuCommand(id, {TK_MenuTray}));
    ASSERT_EQ(callback->commands.size(), 1U);
    EXPECT_EQ(callback->commands[0].id, id);
}

TEST_F(PluginMenus, AWindowRoutesOnlyItsOwnKindsWithItsSelection)
{
    const std::int32_t mine = Add(TK_MenuChatPlugins, "", "mine");
    const std::int32_t theirs = Add(TK_MenuGroupPlugins, "", "theirs");
    CommandTable commands;
    int selectionsMade = 0;
    // The selection is made when a command runs, not when the commands are added or their state is
    // read: after one StateOf and three Run calls the count is 1.
    AddPluginCommands(commands, {TK_MenuChatQuickReply, TK_MenuChatPlugins}, [&](std::int32_t kind) {
        EXPECT_EQ(kind, TK_MenuChatPlugins);
        ++selectionsMade;
        return ComPtr<IDispatch>::Share(callback.Get());  // any dispatch object stands for a selection
    });
    EXPECT_TRUE(commands.StateOf(mine).enabled);
    commands.Run(mine);
    // Neither this id, whose kind is not in the list given above, nor 39999, which lies below the
    // plug-in ids, may reach the callback.
    commands.Run(theirs);
    commands.Run(39999);
    ASSERT_EQ(callback->commands.size(), 1U);
    EXPECT_EQ(callback->commands[0].kind, TK_MenuChatPlugins);
    EXPECT_EQ(callback->commands[0].vt, VT_DISPATCH);
    EXPECT_EQ(selectionsMade, 1);
    // Without a selection maker the plug-in gets an empty VARIANT; a throwing plug-in is passed over.
    callback->throwing = true;
    // True means that the item was found and its callback was tried, even though it threw. Nothing
    // is recorded for this call, so the entry checked at the end comes from the second one.
    EXPECT_TRUE(RunPluginMenuCommand(theirs, {TK_MenuGroupPlugins}));
    callback->throwing = false;
    EXPECT_TRUE(RunPluginMenuCommand(theirs, {TK_MenuGroupPlugins}));
    EXPECT_EQ(callback->commands.back().vt, VT_EMPTY);
}

}  // namespace
