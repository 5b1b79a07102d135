/*
 * Checks the buddy tree's selection by sending it mouse, key and drop events and reading back the
 * selected rows and the caret. The fixture shows four buddies "a" to "d" in one group, and
 * Selected() joins the selected rows from top to bottom into one string, headers in brackets, so a
 * whole state compares as text such as "acd". Within a test each event works on the state the one
 * before it left. The last test points the tree at a panel that records dropped files.
 */
#include "controls/dropped_files.h"
#include "mainwnd/buddy_tree_fixture.h"
#include "mainwnd/buddy_tree_input.h"
#include "support/pump_events.h"
#include "support/test_folder.h"

#include <fstream>

namespace {

// The tree shown with four buddies of "同事" under its header and room to spare below the rows.
class TreeSelection : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        BuddyTreeFixture::SetUp();
        settings.SmallIconSelShowLarge = 0;
        // Entered in alphabetical order, so buddies[i] is row i of the group whether rows go by
        // name or by arrival.
        for (const char* name : {"a", "b", "c", "d"})
            buddies.push_back(Online({.name = name, .localGroup = "同事"}));
        // Four headers and four buddies at 18 pixels a row end at 144, well above the point y =
        // 380 that Below() gives.
        panel.resize(300, 400);
        tree->setGeometry(0, 0, 300, 400);
        panel.show();
        PumpFor(std::chrono::milliseconds(20));
    }

    std::string Selected()
    {
        std::string names;
        for (HTREEITEM row = tree->GetFirstSelectedItem(); row != nullptr;
             row = tree->GetNextSelectedItem(row))
            names += tree->BuddyOfItem(row) != nullptr ? tree->BuddyOfItem(row)->displayName
                                                       : "[" + row->text + "]";
        return names;
    }
    std::string Caret()
    {
        const BuddyRecord* buddy = tree->BuddyOfItem(tree->GetCaretItem());
        return buddy != nullptr ? buddy->displayName : "";
    }
    HTREEITEM Row(int i) { return RowOf(buddies[i]); }
    // A point of empty space below the rows.
    QPoint Below() { return {20, 380}; }

    std::vector<BuddyRecord*> buddies;
};

TEST_F(TreeSelection, ClicksWithCtrlAndShiftFollowTheTable)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // Each step starts from the state the one above left. The third leaves "d" selected with the
    // caret on b, so the Shift click on d then takes b to d, although b itself was not selected.
    const struct {
        int row;
        Qt::KeyboardModifiers modifiers;
        const char* selected;
        const char* caret;
    } steps[] = {
        {1, none, "b", "b"},
        {3, ctrl, "bd", "d"},
        {1, ctrl, "d", "b"},             // a Ctrl click on a selected row deselects only it
        {3, shift, "bcd", "d"},          // no anchor: the range starts at the caret
        {0, ctrl | shift, "abcd", "a"},  // adds the range from the anchor to the selection
        {2, none, "c", "c"},
        {0, shift, "abc", "a"},  // the anchor is the caret of the plain click
    };
    for (const auto& step : steps) {
        ClickRow(tree, Row(step.row), step.modifiers);
        EXPECT_EQ(Selected(), step.selected) << "click on row " << step.row;
        EXPECT_EQ(Caret(), step.caret) << "click on row " << step.row;
    }
}

TEST_F(TreeSelection, TheParentHearsOfEveryChangeAndCanVetoIt)
{
    std::vector<std::string> heard;
    const auto name = [this](HTREEITEM row) {
        const BuddyRecord* buddy = tree->BuddyOfItem(row);
        return buddy != nullptr ? std::string(buddy->displayName) : "[" + row->text + "]";
    };
    tree->m_onSelChanged = [&](HTREEITEM row, bool selecting) { heard.push_back((selecting ? "+" : "-") + name(row)); };
    ClickRow(tree, Row(0));
    ClickRow(tree, Row(2), Qt::ControlModifier);
    ClickRow(tree, Row(1));
    // The plain click on b reports what it deselects first, in row order, and then the new row. A
    // row whose state does not change is not reported.
    EXPECT_EQ(heard, (std::vector<std::string>{"+a", "+c", "-a", "-c", "+b"}));
    // A veto of the row "d" leaves it as it was, whatever asks.
    tree->m_onSelChanging = [&](HTREEITEM row, bool) { return name(row) == "d" ? TRUE : FALSE; };
    ClickRow(tree, Row(3), Qt::ControlModifier);
    EXPECT_FALSE(tree->SetItemStateEx(Row(3), TVIS_SELECTED, TVIS_SELECTED));
    tree->SelectAll(TRUE);
    EXPECT_EQ(Selected(), "[我的好友(0)][自己(0)][黑名单(0)][同事(4)]abc");
    // Both callbacks refer to locals of this test, while the tree lives on into the fixture's
    // teardown.
    tree->m_onSelChanging = nullptr;
    tree->m_onSelChanged = nullptr;
}

TEST_F(TreeSelection, ArrowsWithShiftExtendAndWithCtrlOnlyMoveTheFocus)
{
    ClickRow(tree, Row(1));
    PressKey(tree, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "bc");
    EXPECT_EQ(Caret(), "c");
    PressKey(tree, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Selected(), "bc");
    EXPECT_EQ(Caret(), "d");
    PressKey(tree, Qt::Key_Up);
    EXPECT_EQ(Selected(), "c");
    EXPECT_EQ(Caret(), "c");
}

TEST_F(TreeSelection, AClickOnEmptySpaceClearsTheSelectionUnlessCtrlIsHeld)
{
    ClickRow(tree, Row(0));
    ClickRow(tree, Row(2), Qt::ControlModifier);
    // Ctrl goes first: the plain click empties the selection and would leave nothing for the Ctrl
    // click to keep.
    for (const auto modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::NoModifier)}) {
        SendMouse(tree, QEvent::MouseButtonPress, Below(), Qt::LeftButton, modifiers);
        SendMouse(tree, QEvent::MouseButtonRelease, Below(), Qt::LeftButton, modifiers);
        EXPECT_EQ(Selected(), modifiers == Qt::NoModifier ? "" : "ac");
    }
}

TEST_F(TreeSelection, ABandWithCtrlTogglesWhatItCoversAndGivesBackWhatItLeaves)
{
    ClickRow(tree, Row(0));
    ClickRow(tree, Row(1), Qt::ControlModifier);
    // The band runs from y = 380 up to the pointer. At b it covers b, c and d: b goes off, c and d
    // come on, and a outside it stays, which makes "acd".
    SendMouse(tree, QEvent::MouseButtonPress, Below(), Qt::LeftButton, Qt::ControlModifier);
    const QPoint onB(20, LabelPoint(tree, Row(1)).y());
    SendMouse(tree, QEvent::MouseMove, onB, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Selected(), "acd");  // b was selected before: covered with Ctrl it is not
    const QPoint onD(20, LabelPoint(tree, Row(3)).y());
    // Only d is covered now. b and c get back the state they had at the press, on and off, which
    // makes "abd".
    SendMouse(tree, QEvent::MouseMove, onD, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Selected(), "abd");
    SendMouse(tree, QEvent::MouseButtonRelease, onD, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Selected(), "abd");
}

TEST_F(TreeSelection, EscapeDuringABandClearsTheWholeSelection)
{
    ClickRow(tree, Row(0));
    SendMouse(tree, QEvent::MouseButtonPress, Below(), Qt::LeftButton, Qt::ShiftModifier);
    SendMouse(tree, QEvent::MouseMove, QPoint(20, LabelPoint(tree, Row(2)).y()), Qt::LeftButton,
              Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "acd");
    // a was selected before the band began and goes too. The release that follows must not apply
    // the band again.
    PressKey(tree, Qt::Key_Escape);
    EXPECT_EQ(Selected(), "");
    SendMouse(tree, QEvent::MouseButtonRelease, QPoint(20, 10), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), "");
}

TEST_F(TreeSelection, ARowThatGoesTakesTheCaretAndTheAnchorWithIt)
{
    ClickRow(tree, Row(1));
    ClickRow(tree, Row(2), Qt::ShiftModifier);
    Leave(buddies[1]);
    // The Shift click had made b the anchor; a pointer kept here would refer to a row that is
    // gone.
    EXPECT_EQ(tree->m_hAnchor, nullptr);
    EXPECT_EQ(Selected(), "c");
    EXPECT_EQ(tree->GetSelectedCount(), 1);
}

// Files dropped on the tree: the panel's drop goes to a buddy's chat window.
class RecordingDropPanel : public PanelOverTestEngine {
public:
    void SendDroppedFiles(BuddyRecord* buddy, const std::vector<DroppedFile>& files) override
    {
        target = buddy;
        sent = files;
    }
    BuddyRecord* target = nullptr;
    std::vector<DroppedFile> sent;
};

TEST_F(TreeSelection, DropsReachABuddysRowWithReadableFilesOnly)
{
    const std::string folder = FreshTestFolder();
    std::ofstream(folder + "/notes.txt") << "12345";
    RecordingDropPanel receiver;
    tree->m_pPanel = &receiver;
    const auto drop = [&](QPoint at, std::vector<std::string> paths) {
        receiver.target = nullptr;
        DropPaths(tree, at, paths);
    };
    const std::string file = folder + "/notes.txt";
    drop(LabelPoint(tree, Row(2)), {file, file, folder + "/missing"});
    ASSERT_EQ(receiver.target, buddies[2]);
    ASSERT_EQ(receiver.sent.size(), 1u);  // the same file twice is listed once
    EXPECT_EQ(receiver.sent[0].size, 5u);
    drop(Below(), {file});
    EXPECT_EQ(receiver.target, nullptr);
    // No file of this drop can be read, so the panel is not called, not even with an empty list.
    drop(LabelPoint(tree, Row(1)), {folder + "/missing"});
    EXPECT_EQ(receiver.target, nullptr);
    // receiver ends with this test body, before the fixture's teardown, so the tree must not keep
    // pointing to it.
    tree->m_pPanel = &panel;
}

}  // namespace
