// The game dialog as the user meets it: the menu starts games against the computer at each level and
// plays them to their end, asks before giving up a game, lets the computer move first, shows the
// rules; and the opponent selection's list and its OK button.
#include "reversi/game_dlg.h"

#include "reversi/board_geometry.h"
#include "reversi/board_wnd.h"
#include "reversi/game_lan_link.h"
#include "reversi/modal_answers.h"
#include "reversi/select_opponent_dlg.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Matches on the start of the item's text, so anything after the given words is ignored and the
// first match in child order wins. Callers pass enough of the text to tell items apart: "新游戏"
// alone would fit both the computer game and the LAN game.
QAction* MenuItem(QWidget& dialog, const QString& text)
{
    for (QAction* action : dialog.findChildren<QAction*>())
        if (action->text().startsWith(text)) return action;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

// Looks for a label of that name first and falls back to a plain text edit, so one helper reads
// the status line as well as the message log. The name must belong to one of the two, because the
// second lookup is used without a null check.
QString Text(QWidget& dialog, const char* name)
{
    if (auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
    return dialog.findChild<QPlainTextEdit*>(QString::fromLatin1(name))->toPlainText();
}

// Adding half a disc to the corner puts the click in the middle of the cell, clear of its borders.
// The event is delivered before the call returns, so a test may check the direct effects of the
// click on the next line.
void ClickCell(QWidget& board, int cell)
{
    QTest::mouseClick(&board, Qt::LeftButton, {}, DiscTopLeft(cell) + QPoint(kDiscSize / 2, kDiscSize / 2));
}

// Stands in for the network: each call becomes one line of text in sent, in call order, so a test
// can check what went out, to whom, and that nothing else did.
struct FakeLan : GameLanLink {
    void SendMove(const QString& to, int cell) override { sent.append(u"move %1 %2"_s.arg(to).arg(cell)); }
    void SendSysInfo(const QString& to, const QString& text, int, int command) override
    {
        sent.append(u"sys %1 %2 %3"_s.arg(to).arg(command).arg(text));
    }
    void SendChat(const QString& to, const QString& text) override { sent.append(u"chat %1 %2"_s.arg(to, text)); }
    void ProbeAllUsers() override { sent.append(u"probe"_s); }
    void Invite(const QString& to) override { sent.append(u"invite "_s + to); }
    QStringList sent;
};

// The user's legal moves on the dialog's board.
std::vector<int> UserMoves(CGameDlg& dialog, const GameValues& values)
{
    std::vector<int> cells;
    for (int at = kFirstCell; at <= kLastCell; ++at) {
        // Each cell is tried on fresh copies of the board and the values, so a trial that succeeds
        // affects neither the next cell nor the running game.
        Board trial = dialog.board().controller().board();
        GameValues scratch = values;
        // The user's colour is not stored here but derived as the opposite of the opponent's, so
        // this also holds after the computer has moved first and taken black.
        if (ApplyMove(trial, scratch, at, OtherColour(values.opponentColour), nullptr)) cells.push_back(at);
    }
    return cells;
}

// Clicks the cell and waits until it is the user's turn again (a status of the user's turn after those
// seen so far) or the game is over.
bool ClickAndWaitForTurn(CGameDlg& dialog, QSignalSpy& status, int cell, const std::function<bool()>& over)
{
    // Counted before the click, because the status may already change while the click is handled.
    // With 5 signals seen so far, only those from index 5 on count as an answer to this click.
    const qsizetype answered = status.count();
    ClickCell(dialog.board(), cell);
    return PumpUntil([&] {
        // The result is checked first, since a finished game need not give the user another turn
        // and the wait would then run out.
        if (over()) return true;
        // Several status changes can arrive between two polls, so all the new ones are searched,
        // not just the last. The third argument of the signal tells whether it is the user's turn.
        for (qsizetype i = answered; i < status.count(); ++i)
            if (status[i][2].toBool()) return true;
        return false;
    });
}

// Plays the user's first legal move each turn until the game's result is announced.
void PlayToTheEnd(CGameDlg& dialog, GameValues& values, ModalAnswers& answers)
{
    QSignalSpy status(&dialog.board(), &CBoardWnd::statusChanged);
    // Whichever of the three result texts appears ends the game. The answers keep their texts for
    // good, so the caller must pass an object that has not yet seen a result, or the game would
    // count as over before its first move.
    const auto over = [&] {
        return answers.Saw(u"虽然你很历害"_s) || answers.Saw(u"让你一次"_s) || answers.Saw(u"我没好好下"_s);
    };
    // A game has at most 60 moves for both sides together, since 4 of the 64 cells start filled.
    // The bound is therefore never reached by a proper game and only stops one that fails to end.
    for (int turn = 0; turn < 64 && !over(); ++turn) {
        const std::vector<int> cells = UserMoves(dialog, values);
        ASSERT_FALSE(cells.empty()) << "the user's turn without a move, and no result";
        ASSERT_TRUE(ClickAndWaitForTurn(dialog, status, cells.front(), over));
    }
    // Catches the case where the loop ran into its bound instead of seeing a result.
    EXPECT_TRUE(over());
}

TEST(GameDialog, PlaysAgainstTheComputerToTheEndAtEachLevel)
{
    // The position in this array is the level number expected in the values: "初级" is 0, "高级" is 2.
    const QString levels[] = {u"初级"_s, u"中级"_s, u"高级"_s};
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        ModalAnswers answers;
        GameValues values;
        // The QPointer turns null when the dialog is destroyed, which is how the end of the test
        // sees that closing the window also deleted it.
        QPointer<CGameDlg> dialog = new CGameDlg(values, nullptr);
        dialog->board().setProperty("frameMs", 0);
        dialog->show();
        EXPECT_FALSE(MenuItem(*dialog, u"新游戏--局域网对战"_s)->isEnabled()) << "no LAN without a site";
        EXPECT_TRUE(Text(*dialog, "status").startsWith(u"人机对战>>黑棋(自己): 2; 白棋(对手): 2; 点击开始菜单"_s));

        // Cell 34 is a legal opening move, as the later tests show, so the board stays the same
        // here only because no game is running.
        const Board fresh = dialog->board().controller().board();
        ClickCell(dialog->board(), 34);
        EXPECT_EQ(dialog->board().controller().board(), fresh) << "no game before the menu starts one";

        MenuItem(*dialog, levels[level])->trigger();
        // The level is stored as soon as the item is triggered, before a game starts, and the new
        // game below then shows it beside the opponent's name.
        EXPECT_EQ(values.level, level);
        MenuItem(*dialog, u"新游戏--人机对战"_s)->trigger();
        EXPECT_EQ(Text(*dialog, "opponent"), u"对手姓名:计算机\n难度级别:"_s + levels[level]);
        PlayToTheEnd(*dialog, values, answers);

        // Leaving a finished game still asks (moves were made); No keeps the window.
        answers.sayYes = [](const QString&) { return false; };
        MenuItem(*dialog, u"退    出"_s)->trigger();
        // Gives the event loop time to carry out a deletion, so that a window wrongly closed after
        // No would be noticed by the next check.
        PumpFor(std::chrono::milliseconds(30));
        ASSERT_TRUE(dialog != nullptr && dialog->isVisible());
        answers.sayYes = [](const QString&) { return true; };
        MenuItem(*dialog, u"退    出"_s)->trigger();
        EXPECT_TRUE(PumpUntil([&] { return dialog == nullptr; }));
    }
}

TEST(GameDialog, ANewGameAskedAndRefusedChangesNothing)
{
    ModalAnswers answers;
    GameValues values;
    QPointer<CGameDlg> dialog = new CGameDlg(values, nullptr);
    dialog->board().setProperty("frameMs", 0);
    dialog->show();
    MenuItem(*dialog, u"新游戏--人机对战"_s)->trigger();
    ClickCell(dialog->board(), 34);
    // Waits for the user's move and the computer's reply, so the snapshots below are taken when it
    // is the user's turn and nothing moves by itself.
    ASSERT_TRUE(PumpUntil([&] { return values.moveCount == 2; }));
    const Board board = dialog->board().controller().board();
    const QString status = Text(*dialog, "status");
    const QString opponent = Text(*dialog, "opponent");

    answers.sayYes = [](const QString&) { return false; };
    MenuItem(*dialog, u"新游戏--人机对战"_s)->trigger();
    EXPECT_TRUE(answers.Saw(u"开始新游戏吗?"_s));
    EXPECT_EQ(dialog->board().controller().board(), board);
    EXPECT_EQ(Text(*dialog, "status"), status);
    EXPECT_EQ(Text(*dialog, "opponent"), opponent);

    // The close box asks too; after Yes the window goes (no LAN opponent to tell).
    dialog->close();
    EXPECT_TRUE(dialog != nullptr && dialog->isVisible());
    answers.sayYes = [](const QString&) { return true; };
    dialog->close();
    // The deletion happens in the event loop, so the test has to pump events until the pointer is
    // null.
    EXPECT_TRUE(PumpUntil([&] { return dialog == nullptr; }));
}

TEST(GameDialog, TheComputerMovesFirstOnlyBeforeAnyMove)
{
    ModalAnswers answers;
    GameValues values;
    auto* dialog = new CGameDlg(values, nullptr);
    dialog->board().setProperty("frameMs", 0);
    MenuItem(*dialog, u"新游戏--人机对战"_s)->trigger();
    QAction* first = MenuItem(*dialog, u"电脑先走"_s);
    first->trigger();
    // Checked without pumping events: the computer's opening move is already on the board when the
    // trigger returns.
    EXPECT_EQ(values.moveCount, 1);
    EXPECT_EQ(values.opponentColour, kBlack);
    EXPECT_FALSE(first->isEnabled());
    // The start has 2 discs of each colour. The opening move adds one black disc and turns one
    // white, which gives 2 + 1 + 1 = 4 black and 2 - 1 = 1 white.
    EXPECT_TRUE(Text(*dialog, "status").contains(u"黑棋(对手): 4; 白棋(自己): 1;  电脑找到一步好棋"_s));
    // Deleting the dialog directly avoids the question that closing it would ask after a move.
    delete dialog;
}

TEST(GameDialog, RulesChatWithoutOpponentAndTakeBack)
{
    ModalAnswers answers;
    GameValues values;
    FakeLan lan;
    auto* dialog = new CGameDlg(values, &lan);
    dialog->board().setProperty("frameMs", 0);
    // The rules open modally, and the timer in the answers object accepts them. What it recorded
    // on the way is what the next line looks for.
    MenuItem(*dialog, u"黑白棋规则"_s)->trigger();
    EXPECT_TRUE(answers.Saw(u"帮助"_s));

    dialog->findChild<QLineEdit*>(u"chatInput"_s)->setText(u"你好"_s);
    dialog->findChild<QPushButton*>(u"send"_s)->click();
    // A LAN link is present here, but no opponent is set, so the chat text ends in a local notice
    // and nothing reaches the link.
    EXPECT_EQ(Text(*dialog, "messages"), u">>对方IP为空，无法发送\n"_s);
    EXPECT_TRUE(lan.sent.isEmpty());

    MenuItem(*dialog, u"新游戏--人机对战"_s)->trigger();
    ClickCell(dialog->board(), 34);
    ASSERT_TRUE(PumpUntil([&] { return values.moveCount == 2; }));
    MenuItem(*dialog, u"悔棋"_s)->trigger();
    EXPECT_EQ(values.moveCount, 0) << "the user's move and the computer's answer are taken back";
    EXPECT_TRUE(Text(*dialog, "status").contains(u"黑棋(自己): 2; 白棋(对手): 2;"_s));
    delete dialog;
}

// Against the computer "悔棋" goes back to the user's previous turn as it was played, also where the
// user or the computer had to pass in between.
TEST(GameDialog, TakingBackReturnsToTheUsersPreviousTurnAlsoAcrossPasses)
{
    ModalAnswers answers;
    GameValues values;
    auto* dialog = new CGameDlg(values, nullptr);
    dialog->board().setProperty("frameMs", 0);
    dialog->show();
    BoardController& controller = dialog->board().controller();
    QSignalSpy status(&dialog->board(), &CBoardWnd::statusChanged);
    // A fixed seed gives the same sequence of random numbers in each run, which helps to repeat a
    // failure.
    std::mt19937 random(7);
    int acrossPasses = 0;
    // Passes are not common, so up to 60 games are played, stopping once three take-backs across a
    // pass have been checked.
    for (int game = 0; game < 60 && acrossPasses < 3; ++game) {
        MenuItem(*dialog, u"新游戏--人机对战"_s)->trigger();
        // The answers object is shared by all the games of this test, so results shown before this
        // point belong to earlier games and must not end this one.
        const qsizetype shownBefore = answers.texts.size();
        const auto over = [&] {
            for (qsizetype i = shownBefore; i < answers.texts.size(); ++i)
                for (const QString& result : {u"虽然你很历害"_s, u"让你一次"_s, u"我没好好下"_s})
                    if (answers.texts[i].contains(result)) return true;
            return false;
        };
        std::vector<std::pair<int, Board>> turns;  // the user's turns: moves made and the board
        for (int turn = 0; turn < 100 && !over(); ++turn) {
            turns.emplace_back(values.moveCount, controller.board());
            // Searches backwards for the latest user's turn at least two moves ago. With turns
            // recorded at 0, 2 and 5 moves and 5 moves made, the limit is 3, so the turn at 2 is
            // chosen.
            const auto earlier = std::find_if(turns.rbegin(), turns.rend(),
                                              [&](const auto& t) { return t.first <= values.moveCount - 2; });
            bool passed = false;
            // Two moves in a row of the same colour mean that the other side passed. From the turn
            // at 2 with 5 moves made, moves 3 and 4 are each compared with the one before. Without
            // an earlier turn the loop does not run, so passed stays false and earlier is not
            // dereferenced below.
            for (int i = earlier != turns.rend() ? earlier->first + 1 : values.moveCount;
                 i < values.moveCount; ++i)
                passed = passed || values.moveColours[i] == values.moveColours[i - 1];
            if (passed && acrossPasses < 3) {
                MenuItem(*dialog, u"悔棋"_s)->trigger();
                ASSERT_EQ(controller.board(), earlier->second) << "game " << game;
                ASSERT_EQ(values.moveCount, earlier->first);
                // The expected status is built from the restored board itself. The counts are
                // padded to two places, so 2 reads " 2" and 12 reads "12". Black is the user's
                // colour, as the computer did not move first.
                const DiscCounts counts = CountDiscs(controller.board());
                const QString shown =
                    u"黑棋(自己):%1; 白棋(对手):%2;"_s.arg(counts.black, 2).arg(counts.white, 2);
                EXPECT_TRUE(Text(*dialog, "status").contains(shown)) << Text(*dialog, "status").toStdString();
                // The base of a reverse iterator is the element after the one it refers to. Going
                // back from 5 moves to the turn at 2 therefore erases only the turn at 5 and keeps
                // the one now on the board.
                turns.erase(earlier.base(), turns.end());
                ++acrossPasses;
            }
            const std::vector<int> cells = UserMoves(*dialog, values);
            ASSERT_FALSE(cells.empty()) << "the user's turn without a move, and no result";
            ASSERT_TRUE(ClickAndWaitForTurn(*dialog, status, cells[random() % cells.size()], over));
        }
    }
    // Without this the test could pass although too few passes came up to check anything.
    EXPECT_EQ(acrossPasses, 3);
    delete dialog;
}

TEST(GameDialog, ALanGameSendsMovesChatAndTheLeavingToTheOpponent)
{
    ModalAnswers answers;
    GameValues values;
    FakeLan lan;
    QPointer<CGameDlg> dialog = new CGameDlg(values, &lan);
    dialog->board().setProperty("frameMs", 0);
    dialog->show();
    MenuItem(*dialog, u"新游戏--局域网对战"_s)->trigger();
    ASSERT_NE(dialog->VisibleSelection(), nullptr);
    MenuItem(*dialog, u"新游戏--局域网对战"_s)->trigger();
    EXPECT_EQ(lan.sent, QStringList{u"probe"_s}) << "an open selection is emptied, not probed again";
    dialog->VisibleSelection()->reject();

    dialog->SetOpponent(u"198.18.0.2"_s, u"乙(host2)"_s, true);
    EXPECT_EQ(Text(*dialog, "opponent"), u"对手姓名:乙(host2)\nIP:198.18.0.2"_s);
    ClickCell(dialog->board(), 34);
    EXPECT_EQ(lan.sent.last(), u"move 198.18.0.2 34"_s);
    // Cell 33 is playable at this point, as the opponent's move there shows next, but the click is
    // ignored because the user is not to move.
    ClickCell(dialog->board(), 33);
    EXPECT_EQ(values.moveCount, 1) << "the opponent's turn";
    dialog->OnPeerMove(33);
    EXPECT_EQ(values.moveCount, 2);

    // The trailing spaces are there to be cut off: the link receives "hello" alone.
    dialog->findChild<QLineEdit*>(u"chatInput"_s)->setText(u"hello  "_s);
    dialog->findChild<QPushButton*>(u"send"_s)->click();
    EXPECT_EQ(lan.sent.last(), u"chat 198.18.0.2 hello"_s);
    // The tags must appear as typed. Were the message taken as HTML, the plain text of the log
    // would hold only "hi".
    dialog->OnPeerChat(u"<b>hi</b>"_s);
    EXPECT_TRUE(Text(*dialog, "messages").contains(u"乙(host2) "_s));
    EXPECT_TRUE(Text(*dialog, "messages").contains(u"  <b>hi</b>\n"_s));

    MenuItem(*dialog, u"悔棋"_s)->trigger();
    EXPECT_EQ(lan.sent.last(), u"sys 198.18.0.2 3 对方想悔棋，您是否同意?"_s);
    EXPECT_EQ(values.moveCount, 2) << "nothing changes before the opponent agrees";
    // Command 4 is the agreement to the request sent as command 3, and only with it are both moves
    // taken back.
    dialog->OnPeerSysInfo(u"对方同意您悔棋"_s, 0, 4);
    EXPECT_EQ(values.moveCount, 0);

    dialog->close();
    EXPECT_EQ(lan.sent.last(), u"sys 198.18.0.2 5 对方强制离开了！"_s) << "moves were made: asked, then told";
    EXPECT_TRUE(PumpUntil([&] { return dialog == nullptr; }));
}

TEST(BuddyList, ColumnsFollowTheOrderText)
{
    CBuddyListCtrl list;
    // Each digit names a field counted from 1, and its place in the text is the column it gets.
    list.SetColumns(u"123456"_s);
    ASSERT_EQ(list.columnCount(), 6);
    EXPECT_EQ(list.headerItem()->text(5), u"IP地址"_s);
    EXPECT_EQ(list.columnWidth(3), 150);

    // The "x" names no field and is skipped, which leaves fields 6, 1 and 3. ColumnOf counts
    // fields from 0, so 2 is the digit 3 in the last column, and 1 is the digit 2, which is absent
    // and gives -1.
    list.SetColumns(u"6x13"_s);
    ASSERT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.headerItem()->text(0), u"IP地址"_s);
    EXPECT_EQ(list.columnWidth(0), 100);
    EXPECT_EQ(list.ColumnOf(2), 2);
    EXPECT_EQ(list.ColumnOf(1), -1);
    // Three values would fill the three visible columns, but a row is given in field order with
    // all six values, so this one is not added.
    list.AddRow(0, 5, {u"a"_s, u"b"_s, u"c"_s});
    EXPECT_EQ(list.topLevelItemCount(), 0) << "too few values";
    list.AddRow(0, 5, {u"甲"_s, u"host"_s, u"login"_s, u"g"_s, u"mg"_s, u"198.18.0.2"_s});
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->text(0), u"198.18.0.2"_s);
    EXPECT_EQ(list.topLevelItem(0)->text(1), u"甲"_s);
    EXPECT_EQ(list.topLevelItem(0)->text(2), u"login"_s);
}

TEST(SelectOpponent, OkInvitesExactlyOneSelectedUser)
{
    ModalAnswers answers;
    FakeLan lan;
    CSelectOpponentDlg dialog(&lan);
    dialog.show();
    dialog.AddBuddyRow(u"甲"_s, u"h1"_s, u"l1"_s, {}, {}, u"198.18.0.2"_s);
    dialog.AddBuddyRow(u"乙"_s, u"h2"_s, u"l2"_s, {}, {}, u"198.18.0.3"_s);

    // With no row selected the dialog only shows its message and stays open, and the same goes for
    // two selected rows below.
    dialog.accept();
    EXPECT_TRUE(answers.Saw(u"您还没有选择好友。"_s));
    dialog.list().selectAll();
    dialog.accept();
    EXPECT_TRUE(answers.Saw(u"您只能选择一个好友"_s));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(lan.sent.isEmpty());

    dialog.list().clearSelection();
    // Selecting the second row shows that the invitation goes to the selected address and not
    // simply to the first in the list.
    dialog.list().topLevelItem(1)->setSelected(true);
    dialog.accept();
    EXPECT_EQ(lan.sent, QStringList{u"invite 198.18.0.3"_s});
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
