// The search box's states as the bar reacts to them: the text searched is the box's without its
// trailing blanks, a click into the box searches again only while the popup is hidden, and the box
// goes back to its cue when it is emptied and loses the focus.
#include "mainwnd/search_bar_dlg.h"

#include "controls/user_list_ctrl.h"
#include "mainwnd/buddy_tree_fixture.h"
#include "mainwnd/search_edit.h"
#include "mainwnd/search_result_dlg.h"
#include "platform/text_encoding.h"

#include <QFocusEvent>
#include <QTest>

namespace {

class SearchBarTest : public BuddyTreeFixture {
protected:
    void SetUp() override
    {
        BuddyTreeFixture::SetUp();
        li = Online({.name = "李四", .host = "li-pc", .user = "ls", .ip = "198.18.4.3"});
        Online({.name = "Amy", .host = "amy-pc", .user = "amy", .ip = "198.18.4.4"});
        bar.m_pPanel = &panel;
        bar.Create(nullptr);
        bar.resize(260, CSearchBarDlg::kHeight);
    }

    void Type(const char* text)
    {
        QTest::mouseClick(bar.m_edit, Qt::LeftButton);
        bar.m_edit->selectAll();
        QTest::keyClick(bar.m_edit, Qt::Key_Backspace);
        QTest::keyClicks(bar.m_edit, QString::fromLatin1(text));
    }

    std::vector<std::string> Found() const
    {
        std::vector<std::string> names;
        for (const BuddyPickRow& row : bar.ResultPopup()->m_results) names.emplace_back(row.name);
        return names;
    }

    BuddyRecord* li = nullptr;
    CSearchBarDlg bar;
};

using Names = std::vector<std::string>;

TEST_F(SearchBarTest, TrailingBlanksAreDroppedFromTheSearchAndLeadingOnesKept)
{
    Type("li ");
    EXPECT_EQ(Found(), (Names{"李四"}));
    EXPECT_TRUE(bar.ResultPopup()->isVisible());
    Type(" li");  // no field holds " li"
    EXPECT_EQ(Found(), Names{});
    Type("   ");  // blanks only: no search, no popup
    EXPECT_FALSE(bar.ResultPopup()->isVisible());
}

TEST_F(SearchBarTest, AClickSearchesAgainOnlyWhileThePopupIsHidden)
{
    Type("li");
    ASSERT_EQ(Found(), (Names{"李四"}));
    Leave(li);
    QTest::mouseClick(bar.m_edit, Qt::LeftButton);  // popup shown: the results stay as they were
    EXPECT_EQ(Found(), (Names{"李四"}));
    bar.ResultPopup()->hide();
    QTest::mouseClick(bar.m_edit, Qt::LeftButton);
    EXPECT_EQ(Found(), Names{});
    EXPECT_TRUE(bar.ResultPopup()->isVisible());
}

TEST_F(SearchBarTest, AnEmptiedBoxHidesThePopupAndGoesBackToItsCueWhenItLosesTheFocus)
{
    EXPECT_TRUE(bar.m_edit->IsCueState());
    EXPECT_FALSE(bar.m_edit->toolTip().isEmpty());
    Type("amy");
    EXPECT_FALSE(bar.m_edit->IsCueState());
    EXPECT_TRUE(bar.m_edit->toolTip().isEmpty());
    EXPECT_TRUE(bar.ResultPopup()->isVisible());
    bar.m_edit->selectAll();
    QTest::keyClick(bar.m_edit, Qt::Key_Backspace);
    EXPECT_FALSE(bar.ResultPopup()->isVisible());
    EXPECT_FALSE(bar.m_edit->IsCueState());
    QFocusEvent lost(QEvent::FocusOut);
    QCoreApplication::sendEvent(bar.m_edit, &lost);
    EXPECT_TRUE(bar.m_edit->IsCueState());
    EXPECT_EQ(QStringToGbk(bar.m_edit->text()), "搜索好友...");
    EXPECT_FALSE(bar.m_edit->toolTip().isEmpty());
}

}  // namespace
