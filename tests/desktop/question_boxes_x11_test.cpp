/*
 * Checks yes/no questions and password questions shown as non-modal Qt boxes whose answers arrive
 * later through a handler. The fixture installs the widget boxes and creates an owner window; a
 * test asks, pumps events until the box is visible, acts on it as a user would, and pumps again
 * until the handler has stored the answer. Boxes are found by searching the application's widgets,
 * so one left open by a test would be counted by the next, and TearDown closes them.
 */
#include "desktop/widget_message_boxes.h"
#include "desktop/widget_windows.h"
#include "platform/message_box.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Both a widget and a message window: questions are asked with its window handle, and the boxes
// have the widget as their parent.
class OwnerWidget : public QWidget, public MessageWindow {};

// The question boxes up now.
std::vector<QMessageBox*> OpenBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) boxes.push_back(box);
    }
    return boxes;
}

// The password questions up now.
std::vector<QDialog*> OpenPasswordBoxes()
{
    std::vector<QDialog*> boxes;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* box = qobject_cast<QDialog*>(widget);
        // QMessageBox is itself a QDialog, so it has to be excluded here or the yes/no questions
        // would be counted too.
        if (box != nullptr && qobject_cast<QMessageBox*>(widget) == nullptr && box->isVisible()) boxes.push_back(box);
    }
    return boxes;
}

// Compares the full text, including the & of the shortcut key, and gives nullptr when no button
// matches.
QAbstractButton* ButtonLabelled(QMessageBox& box, const char* label)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == GbkToQString(label)) return button;
    }
    return nullptr;
}

// What a question's handler was given; shared with the handler, which may outlive a failed test.
using Answer = std::shared_ptr<std::optional<int>>;

class QuestionBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallWidgetMessageBoxes();
        owner = std::make_unique<OwnerWidget>();
        owner->CreateWindowHandle();
        owner->show();
    }
    // The handler holds its own reference to the answer, so a late call still has somewhere to
    // write. It also reports a failure if a question is answered twice. The returned id is what
    // WithdrawQuestion takes.
    QuestionId Ask(const Answer& answer)
    {
        return AskQuestion(owner->GetSafeHwnd(), "请求您远程协助", "远程协助请求:", MB_YESNO | MB_ICONQUESTION,
                           [answer](int given) {
                               EXPECT_FALSE(answer->has_value()) << "answered twice";
                               *answer = given;
                           });
    }
    // Closing a box can still call its handler, so events are pumped for a moment while the
    // fixture and its owner exist.
    void TearDown() override
    {
        for (QMessageBox* box : OpenBoxes()) box->close();
        for (QDialog* box : OpenPasswordBoxes()) box->close();
        PumpFor(std::chrono::milliseconds(50));
    }

    std::unique_ptr<OwnerWidget> owner;
};

TEST_F(QuestionBoxes, TheCallReturnsAtOnceAndTheAnswerComesWhenGiven)
{
    const Answer first = std::make_shared<std::optional<int>>(), second = std::make_shared<std::optional<int>>();
    Ask(first);
    Ask(second);
    ASSERT_TRUE(PumpUntil([] { return OpenBoxes().size() == 2; }));
    for (QMessageBox* box : OpenBoxes()) {
        EXPECT_FALSE(box->isModal());
        EXPECT_EQ(box->parentWidget(), owner.get());
    }
    EXPECT_FALSE(first->has_value());

    // allWidgets() promises no order, so this may be the box of either question. The test
    // therefore works out afterwards which answer was clicked and expects the other one from the
    // box that is left.
    QMessageBox* box = OpenBoxes().front();
    QAbstractButton* yes = ButtonLabelled(*box, "是(&Y)");
    ASSERT_NE(yes, nullptr);
    yes->click();
    ASSERT_TRUE(PumpUntil([&] { return first->has_value() || second->has_value(); }));
    const Answer clicked = first->has_value() ? first : second;
    const Answer closed = clicked == first ? second : first;
    EXPECT_EQ(**clicked, IDYES);
    ASSERT_EQ(OpenBoxes().size(), 1u);
    // Closed without a button, as with Esc.
    OpenBoxes().front()->close();
    ASSERT_TRUE(PumpUntil([&] { return closed->has_value(); }));
    // A yes/no question closed without a button counts as No.
    EXPECT_EQ(**closed, IDNO);
}

TEST_F(QuestionBoxes, AWithdrawnQuestionGoesUnansweredAndAnOwnerThatGoesAnswersNo)
{
    const Answer withdrawn = std::make_shared<std::optional<int>>(), orphaned = std::make_shared<std::optional<int>>();
    const QuestionId id = Ask(withdrawn);
    Ask(orphaned);
    ASSERT_TRUE(PumpUntil([] { return OpenBoxes().size() == 2; }));
    WithdrawQuestion(id);
    ASSERT_TRUE(PumpUntil([] { return OpenBoxes().size() == 1; }));
    // Destroying the owner takes its remaining box along, and the handler must still be told No
    // instead of being left waiting.
    owner.reset();
    ASSERT_TRUE(PumpUntil([&] { return orphaned->has_value(); }));
    EXPECT_EQ(**orphaned, IDNO);
    // Gives a late answer to the withdrawn question time to arrive, so that the check below means
    // something.
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(withdrawn->has_value());
    EXPECT_TRUE(OpenBoxes().empty());
}

TEST_F(QuestionBoxes, APasswordQuestionIsTypedHiddenAndCutToItsRoomAndGivesNothingWhenCancelled)
{
    using Typed = std::shared_ptr<std::optional<std::pair<int, std::string>>>;
    // The 4 is the room for the text: of the typed "secret" only "secr" comes back.
    const auto ask = [&](const Typed& typed) {
        return AskForPassword(owner->GetSafeHwnd(), "请输入密码：", "共享密码--小李", 4,
                              [typed](int answer, const std::string& text) { *typed = {answer, text}; });
    };
    // Each pass has a fresh answer and expects exactly one open box, so the box of the first pass
    // must be gone before the second goes on.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "cancelled");
        const Typed typed = std::make_shared<std::optional<std::pair<int, std::string>>>();
        ask(typed);
        ASSERT_TRUE(PumpUntil([] { return OpenPasswordBoxes().size() == 1; }));
        QDialog* box = OpenPasswordBoxes().front();
        EXPECT_FALSE(box->isModal());
        EXPECT_EQ(box->parentWidget(), owner.get());
        EXPECT_EQ(box->windowTitle(), GbkToQString("共享密码--小李"));
        ASSERT_NE(box->findChild<QLabel*>(), nullptr);
        EXPECT_EQ(box->findChild<QLabel*>()->text(), GbkToQString("请输入密码："));
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // insert() puts the text in at the cursor and obeys the field's length limit, much as
        // typing does.
        edit->insert("secret");
        EXPECT_FALSE(typed->has_value());
        for (QAbstractButton* button : box->findChild<QDialogButtonBox*>()->buttons())
            if (button->text() == GbkToQString(ok ? "确定" : "取消")) button->click();
        ASSERT_TRUE(PumpUntil([&] { return typed->has_value(); }));
        EXPECT_EQ((*typed)->first, ok ? IDOK : IDCANCEL);
        // After a cancel the text is empty, even though "secret" had been typed.
        EXPECT_EQ((*typed)->second, ok ? "secr" : "");
    }
    // A box that goes with its owner is cancelled.
    const Typed orphaned = std::make_shared<std::optional<std::pair<int, std::string>>>();
    ask(orphaned);
    ASSERT_TRUE(PumpUntil([] { return OpenPasswordBoxes().size() == 1; }));
    // The owner goes while the box is open; for a password question that counts as a cancel, where
    // a yes/no question gives No.
    owner.reset();
    ASSERT_TRUE(PumpUntil([&] { return orphaned->has_value(); }));
    EXPECT_EQ((*orphaned)->first, IDCANCEL);
}

}  // namespace
