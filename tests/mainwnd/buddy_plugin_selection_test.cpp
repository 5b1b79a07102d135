// The buddy panel's plug-in items, chosen as the menus send them: what the plug-in learns of the
// tree's caret group, of the buddies selected in the tree, and of the "更多" menu.
#include "controls/plugin_menu_table.h"
#include "mainwnd/buddy_tree_fixture.h"
#include "mainwnd/buddy_tree_input.h"
#include "platform/com_text.h"
#include "plugin_api/tk_com_object.h"
#include "plugins/tk_data_classes.h"

#include <map>

namespace {

using DataSet = std::map<std::string, std::string>;

// Keeps what the last command brought: each set's items as texts.
class SelectionRecorder : public DispatchObject<ITKMenuCallback> {
public:
    // Runs inside the panel's command handling, so the tests can read the fields as soon as Choose
    // returns. Each command replaces what the previous one left.
    HRESULT OnCommand(std::int32_t kind, std::int32_t, VARIANT selection) override
    {
        lastKind = kind;
        sets.clear();
        // Kept apart from the sets because a VT_EMPTY selection and a collection without items
        // both leave the sets empty.
        empty = selection.vt == VT_EMPTY;
        ComPtr<ITKDataCollection> collection;
        // The type is tested first, since pdispVal is meaningful only for VT_DISPATCH. A selection
        // that is no data collection is still answered with S_OK, and the sets stay empty.
        if (selection.vt != VT_DISPATCH ||
            selection.pdispVal->QueryInterface(IID_ITKDataCollection, collection.OutVoid()) != S_OK)
            return S_OK;
        std::int32_t count = 0;
        collection->GetCount(&count);
        for (std::int32_t i = 0; i < count; ++i) {
            ComPtr<IDispatch> item;
            collection->Item(i, item.Out());
            ComPtr<ITKData> data;
            item->QueryInterface(IID_ITKData, data.OutVoid());
            DataSet set;
            std::int32_t items = 0;
            data->GetCount(&items);
            for (std::int32_t j = 0; j < items; ++j) {
                ScopedBstr key;
                VARIANT value;
                // The variant must hold a valid type before GetItemAt fills it and VariantClear
                // later reads it.
                VariantInit(&value);
                data->GetItemAt(j, key.Out(), &value);
                // Strings are converted to GBK and other values are read as a long, so a numeric 1
                // is recorded as "1" and all items compare as text.
                set[key.Gbk()] = value.vt == VT_BSTR ? BstrToGbk(value.bstrVal) : std::to_string(value.lVal);
                // Frees the string of this item before the next round declares a new variant.
                VariantClear(&value);
            }
            sets.push_back(set);
        }
        return S_OK;
    }
    HRESULT OnUpdate(std::int32_t, std::int32_t, VARIANT, BSTR*, std::int32_t*) override { return S_OK; }

    std::int32_t lastKind = -1;
    bool empty = false;
    std::vector<DataSet> sets;

protected:
    // The cast matters because the result is a void pointer: it has to be the address of the
    // ITKMenuCallback part, which the caller will use as that interface.
    void* InterfaceFor(const IID& iid) override
    {
        const bool offered = iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITKMenuCallback;
        return offered ? static_cast<ITKMenuCallback*>(this) : nullptr;
    }
};

class BuddyPluginSelection : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        // The base creates the tree and binds it to the panel, so it has to run before the tree is
        // given a size.
        BuddyTreeFixture::SetUp();
        RegisterDataClasses();
        settings.MembersShowMode = 1;
        panel.resize(300, 400);
        tree->setGeometry(0, 0, 300, 400);
        panel.show();
        // Lets the event loop handle the show and layout events before the tests click on rows.
        PumpFor(std::chrono::milliseconds(20));
        // One recorder serves both menus, so the kind it receives is what tells the two commands
        // apart.
        for (const std::int32_t kind : {TK_MenuBuddyTree, TK_MenuPanelMore}) {
            std::int32_t id = 0;
            AddPluginMenuItem(kind, "", recorder.Get(), "item", 0, &id);
            ids[kind] = id;
        }
    }
    void TearDown() override
    {
        ClearPluginMenuItems();
        BuddyTreeFixture::TearDown();
    }
    // Sends the id that registration returned through the panel's command handler, the way a
    // chosen menu item arrives.
    void Choose(std::int32_t kind) { panel.OnBuddyCommand(static_cast<UINT>(ids[kind])); }
    HTREEITEM HeaderOf(const std::string& name)
    {
        // Header rows carry item data 0 while buddy rows carry their record's address, so a buddy
        // whose name equals the group's cannot match.
        for (HTREEITEM item = tree->GetRootItem(); item != nullptr; item = tree->GetNextItem(item))
            if (tree->GetItemData(item) == 0 && GroupNameOfHeader(item->text) == name) return item;
        return nullptr;
    }

    ComPtr<SelectionRecorder> recorder = ComPtr<SelectionRecorder>::Adopt(new SelectionRecorder);
    std::map<std::int32_t, std::int32_t> ids;
};

TEST_F(BuddyPluginSelection, ACaretGroupHeaderGivesTheGroupAndItsKind)
{
    Online({.name = "Amy", .localGroup = "同事"});
    Online({.name = "Bob", .localGroup = "同事"});
    ClickRow(tree, HeaderOf("同事"));
    Choose(TK_MenuBuddyTree);
    EXPECT_EQ(recorder->lastKind, TK_MenuBuddyTree);
    EXPECT_EQ(recorder->sets,
              (std::vector<DataSet>{{{"TK_SelIsGroup", "1"}, {"TK_SelAutoGroup", "0"}, {"TK_SelGroupName", "同事"}}}));
}

TEST_F(BuddyPluginSelection, SelectedBuddiesComeInTreeOrderWithoutTheHeaders)
{
    BuddyRecord* amy = Online({.name = "Amy", .host = "AMYPC", .user = "amy", .ip = "198.18.0.7", .peerGroup = "dev"});
    BuddyRecord* bob = Online({.name = "Bob", .localGroup = "同事"});
    // BuddySpec has no members for these three, so they are written straight into the record.
    std::strcpy(amy->identity, "00AA11BB22CC");
    std::strcpy(amy->announcedNickname, "amy-nick");
    std::strcpy(amy->version, "2.5a");
    // Bob is clicked first although Amy's group stands above his; Amy still has to come first in
    // the sets, which separates tree order from click order.
    ClickRow(tree, RowOf(bob));
    // A header in the selection (a click on it would fold it): it adds nothing.
    tree->SetItemStateEx(HeaderOf("同事"), TVIS_SELECTED, TVIS_SELECTED);
    ClickRow(tree, RowOf(amy), Qt::ControlModifier);
    // Two buddies and the header are selected; only the buddies may turn into sets.
    ASSERT_EQ(tree->GetSelectedCount(), 3);
    Choose(TK_MenuBuddyTree);
    ASSERT_EQ(recorder->sets.size(), 2U);
    EXPECT_EQ(recorder->sets[0], (DataSet{{"TK_SelIsGroup", "0"},
                                          {"TK_UserMemoName", "Amy"},
                                          {"TK_UserHostName", "AMYPC"},
                                          {"TK_UserIP", "198.18.0.7"},
                                          {"TK_UserMAC", "00AA11BB22CC"},
                                          {"TK_UserLoginName", "amy"},
                                          {"TK_UserMemoGroup", "我的好友"},
                                          {"TK_UserGroup", "dev"},
                                          {"TK_UserName", "amy-nick"},
                                          {"TK_Version", "2.5a"}}));
    // A missing key would be created here with an empty text, so the comparison fails in that case
    // too.
    EXPECT_EQ(recorder->sets[1]["TK_UserMemoName"], "Bob");
}

TEST_F(BuddyPluginSelection, NoCaretGivesAnEmptyCollectionAndTheMoreMenuNothing)
{
    Online({.name = "Amy"});
    tree->SelectItemFocus(nullptr);
    Choose(TK_MenuBuddyTree);
    EXPECT_EQ(recorder->lastKind, TK_MenuBuddyTree);
    // Without a caret the tree's menu still passes a collection, only one with no items, whereas
    // the "更多" menu below passes VT_EMPTY.
    EXPECT_FALSE(recorder->empty);
    EXPECT_TRUE(recorder->sets.empty());
    Choose(TK_MenuPanelMore);
    EXPECT_EQ(recorder->lastKind, TK_MenuPanelMore);
    EXPECT_TRUE(recorder->empty);
}

}  // namespace
