// The rules of play around the board: the user's clicks, the computer's turn with its passes, the LAN
// move and the announcements at the end of a game, with a view that records what it was asked.
#include "reversi/board_controller.h"

#include "reversi/board_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Messages, questions and info lines share one list, with "? " before a question and "+ " before
// an info line, so a test can check their order as well as their wording. Nothing is drawn and no
// turn is run from here.
class RecordingView : public BoardView {
public:
    void OnCellChanged(int cell, int step, std::uint8_t) override { changes.push_back({cell, step}); }
    void RepaintBoard() override { ++repaints; }
    void Beep() override { ++beeps; }
    void ShowMessage(const QString& text) override { said.push_back(text); }
    bool AskYesNo(const QString& text, MessageIcon) override
    {
        said.push_back(u"? "_s + text);
        // An empty queue answers yes, so a test has to supply answers just where it wants a no or
        // wants to make the yes explicit.
        const bool yes = answers.empty() || answers.front();
        if (!answers.empty()) answers.pop_front();
        return yes;
    }
    // Counted and nothing more. A test plays the part of the message loop by calling
    // RunPostedComputerTurn itself.
    void PostComputerTurn() override { ++computerTurnsPosted; }
    void StatusChanged(DiscCounts counts, bool localTurn) override
    {
        statuses.push_back({counts.white, counts.black, localTurn});
    }
    void AppendInfo(const QString& text) override { said.push_back(u"+ "_s + text); }
    void SendMove(int cell) override { sentMoves.push_back(cell); }
    void SendSysInfo(const QString& text, int type, int command) override
    {
        // Text, type and command joined by slashes. The command stands last, which is where the
        // take-back test picks it out.
        sysInfos.push_back(u"%1/%2/%3"_s.arg(text).arg(type).arg(command));
    }

    std::vector<std::vector<int>> changes, statuses;
    std::vector<QString> said, sysInfos;
    std::vector<int> sentMoves;
    std::deque<bool> answers;
    int repaints = 0, beeps = 0, computerTurnsPosted = 0;
};

// Builds the eight text rows of a position. A cell number is ten times the row plus the column,
// both from 1 to 8, so 34 lands in rows[2][3].
std::vector<std::string> Rows(std::vector<std::pair<int, char>> discs)
{
    std::vector<std::string> rows(8, "........");
    for (auto [cell, disc] : discs) rows[cell / 10 - 1][cell % 10 - 1] = disc;
    return rows;
}

// The controller works on the fixture's own values and view, which must therefore be declared
// before it.
class Controller : public testing::Test {
protected:
    GameValues values;
    RecordingView view;
    BoardController controller{values, view};
};

TEST_F(Controller, RefusesClicksUntilAGameStarts)
{
    controller.OnCellClicked(34);
    EXPECT_EQ(values.moveCount, 0);
    // A click outside a game is ignored in silence, unlike an illegal move during one, which
    // beeps.
    EXPECT_EQ(view.beeps, 0);
    ASSERT_TRUE(controller.NewGame(false));
    controller.OnCellClicked(34);
    EXPECT_EQ(values.moveCount, 1);
}

TEST_F(Controller, AClickPlaysTheUsersMoveAndLeavesTheTurnToTheComputer)
{
    controller.NewGame(false);
    controller.OnCellClicked(34);
    // Black's disc on 34 is reported with step 0 and the disc it turns on 44 with step 1. That
    // leaves one white and four black discs, the counts in the status below.
    EXPECT_EQ(view.changes, (std::vector<std::vector<int>>{{34, 0}, {44, 1}}));
    EXPECT_EQ(view.statuses, (std::vector<std::vector<int>>{{1, 4, false}}));
    EXPECT_EQ(view.computerTurnsPosted, 1);

    controller.OnCellClicked(33);  // while the computer's turn waits
    EXPECT_EQ(values.moveCount, 1) << "the user does not move twice";

    controller.RunPostedComputerTurn();
    EXPECT_EQ(values.moveCount, 2);
    EXPECT_TRUE(view.statuses.back()[2]) << "the user's turn again";
    EXPECT_TRUE(view.said.empty());
}

TEST_F(Controller, IllegalClicksOnlyBeep)
{
    controller.NewGame(false);
    const Board before = controller.board();
    // Two occupied cells, two empty ones where black would turn nothing, and three numbers that
    // are not on the board at all: 19 has column 9, 90 has row 9 and 0 has neither.
    for (int cell : {44, 45, 11, 33, 19, 90, 0}) controller.OnCellClicked(cell);
    EXPECT_EQ(view.beeps, 7);
    EXPECT_EQ(controller.board(), before);
    EXPECT_TRUE(view.statuses.empty()) << "the status line is not touched";
    EXPECT_EQ(view.computerTurnsPosted, 0);
}

TEST_F(Controller, TheComputerMovesAgainWhileTheUserHasToPass)
{
    // Computer white: whichever of 13 and 86 it plays, black has no move, and the other ends the game.
    controller.board() = BoardFromRows(Rows({{11, 'W'}, {12, 'B'}, {87, 'B'}, {88, 'W'}}));
    // With no moves made yet, this starts the game from the board as it stands, so the position
    // has to be set up first.
    controller.NewGame(false);
    controller.OnComputerTurn();
    // Both moves come from the single call above: after the first the user is told to pass, and
    // the computer goes on without another turn being posted.
    EXPECT_EQ(values.moveCount, 2);
    EXPECT_EQ(view.said, (std::vector<QString>{u"你没棋下了,我再走一步!"_s, u"虽然你很历害,但我还是赢了你!"_s}));
}

TEST_F(Controller, TheComputerWithoutAMoveHandsTheTurnBack)
{
    controller.board() = BoardFromRows(Rows({{11, 'B'}, {12, 'W'}}));
    controller.NewGame(false);
    controller.OnComputerTurn();
    // The pass is not counted as a move; it just changes whose turn it is.
    EXPECT_EQ(values.moveCount, 0);
    EXPECT_EQ(view.said, (std::vector<QString>{u"我没棋下了,你再走一步!"_s}));
    EXPECT_TRUE(view.statuses.back()[2]);
}

TEST_F(Controller, TheUsersLastMoveAnnouncesTheResultOnceWithoutASearch)
{
    controller.board() = BoardFromRows(Rows({{11, 'B'}, {12, 'W'}}));
    controller.NewGame(false);
    // 13 encloses 12 and leaves white without discs. The end has to be noticed here, because the
    // computer gets no turn in which to find it.
    controller.OnCellClicked(13);
    EXPECT_EQ(view.said, (std::vector<QString>{u"让你一次,下次你可没这么走运了!"_s}));
    EXPECT_EQ(view.computerTurnsPosted, 0);
}

TEST_F(Controller, ANewGameCancelsTheComputersWaitingTurn)
{
    controller.NewGame(false);
    controller.OnCellClicked(34);
    ASSERT_EQ(view.computerTurnsPosted, 1);
    view.answers = {true};
    controller.NewGame(false);
    // This turn was posted before the new game began and arrives after it. Playing it would let
    // white open.
    controller.RunPostedComputerTurn();
    EXPECT_EQ(values.moveCount, 0) << "black, the user, opens the new game";
    controller.OnCellClicked(34);
    EXPECT_EQ(values.moveCount, 1);
}

TEST_F(Controller, ANewGameDuringAGameAsksFirst)
{
    controller.NewGame(false);
    controller.OnCellClicked(34);
    view.answers = {false};
    EXPECT_FALSE(controller.NewGame(false));
    EXPECT_EQ(values.moveCount, 1) << "No keeps the game";
    view.answers = {true};
    EXPECT_TRUE(controller.NewGame(false));
    EXPECT_EQ(values.moveCount, 0);
    // Two questions for the two calls made after a move. The very first call, on an untouched
    // game, asked nothing.
    EXPECT_EQ(view.said, (std::vector<QString>{u"? 开始新游戏吗?"_s, u"? 开始新游戏吗?"_s}));
    EXPECT_TRUE(controller.NewGame(true)) << "a LAN start does not ask";
    EXPECT_TRUE(values.lanMode);
}

TEST_F(Controller, ALanMoveGoesToTheOpponentAndWaitsForItsAnswer)
{
    controller.NewGame(true);
    controller.OnCellClicked(34);
    EXPECT_EQ(view.sentMoves, std::vector<int>{34});
    EXPECT_FALSE(controller.AcceptsClicks());
    EXPECT_EQ(view.computerTurnsPosted, 0);
}

// One way a LAN game can end. The local player has the colour the opponent does not have, and the
// name becomes the end of the test's name.
struct LanEnd {
    const char* name;
    std::vector<std::pair<int, char>> discs;  // the local player's move at 13 ends every game
    std::uint8_t opponent;
    std::deque<bool> answers;
    std::vector<QString> said;
    std::vector<QString> sysInfos;
};

class LanGameEnd : public testing::TestWithParam<LanEnd> {};

TEST_P(LanGameEnd, AnnouncesTheResultAndEndsTheLanGame)
{
    const LanEnd& c = GetParam();
    GameValues values;
    RecordingView view;
    BoardController controller(values, view);
    controller.board() = BoardFromRows(Rows(c.discs));
    // Set beforehand because NewGame(true) plays with the colours it finds. It also lets the local
    // player click at once, even as white.
    values.opponentColour = c.opponent;
    controller.NewGame(true);
    view.answers = c.answers;
    controller.OnCellClicked(13);
    EXPECT_EQ(view.said, c.said);
    EXPECT_EQ(view.sysInfos, c.sysInfos);
    EXPECT_FALSE(values.lanMode);
    EXPECT_FALSE(controller.AcceptsClicks());
    EXPECT_EQ(values.moveCount, 0) << "the board is back at the start";
}

// In the text/type/command form that the recording view gives to SendSysInfo.
const QString kRematch = u"对方还继续和你玩黑白棋，您是否同意？/1/6"_s;

// The move on 13 turns 12, so the local side ends with 3 discs: against 4 it has lost, against 3
// it has drawn, against none it has won. The loser is asked about another game, and in a draw
// black is, so one of the two players asks and not both. A yes sends the request; a no sends
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Results, LanGameEnd,
    testing::Values(
        LanEnd{"LostAskedYes", {{11, 'W'}, {12, 'B'}, {77, 'B'}, {78, 'B'}, {87, 'B'}, {88, 'B'}}, kBlack, {true},
               {u"? 你输了，还需加油哦!\r\n是否再来一局?"_s}, {kRematch}},
        LanEnd{"LostAskedNo", {{11, 'W'}, {12, 'B'}, {77, 'B'}, {78, 'B'}, {87, 'B'}, {88, 'B'}}, kBlack, {false},
               {u"? 你输了，还需加油哦!\r\n是否再来一局?"_s}, {}},
        LanEnd{"Won", {{11, 'W'}, {12, 'B'}}, kBlack, {}, {u"恭喜你获胜!"_s}, {}},
        LanEnd{"DrawAsWhite", {{11, 'W'}, {12, 'B'}, {78, 'B'}, {87, 'B'}, {88, 'B'}}, kBlack, {},
               {u"平局！势均力敌呀!"_s}, {}},
        LanEnd{"DrawAsBlack", {{11, 'B'}, {12, 'W'}, {78, 'W'}, {87, 'W'}, {88, 'W'}}, kWhite, {true},
               {u"? 平局！势均力敌呀!"_s}, {kRematch}}),
    [](const testing::TestParamInfo<LanEnd>& info) { return info.param.name; });

// A LAN game where the local player has white and waits for the opponent's first move.
class LanController : public Controller {
protected:
    void SetUp() override { controller.StartLanGame(false); }
};

TEST_F(Controller, ALanGameStartsAtOnceWithBlackToMove)
{
    controller.NewGame(false);
    controller.OnCellClicked(34);
    // The argument says whether the local player has black. A game is under way here, and it is
    // dropped without the question NewGame would ask.
    controller.StartLanGame(true);
    EXPECT_EQ(values.moveCount, 0) << "no question, a fresh board";
    EXPECT_TRUE(values.lanMode);
    EXPECT_EQ(values.opponentColour, kWhite);
    EXPECT_TRUE(controller.AcceptsClicks());
    EXPECT_FALSE(controller.OpponentToMove());
    EXPECT_TRUE(view.said.empty());
}

TEST_F(LanController, TheOpponentsMoveIsPlayedOnlyInItsTurn)
{
    EXPECT_EQ(values.opponentColour, kBlack);
    EXPECT_FALSE(controller.AcceptsClicks());
    ASSERT_TRUE(controller.OpponentToMove());
    EXPECT_TRUE(controller.OnPeerMove(34));
    EXPECT_EQ(controller.board()[44], kBlack);
    EXPECT_TRUE(controller.AcceptsClicks());
    EXPECT_EQ(view.statuses, (std::vector<std::vector<int>>{{1, 4, true}}));

    const Board before = controller.board();
    // False means the move came out of turn and was ignored. A move that arrives in turn gives
    // true even when it is illegal, as the next test shows.
    EXPECT_FALSE(controller.OnPeerMove(43)) << "now it is the local player's turn";
    EXPECT_EQ(controller.board(), before);
    EXPECT_EQ(values.moveCount, 1);
}

TEST_F(LanController, AnIllegalMoveCountsAsThePass)
{
    const Board before = controller.board();
    EXPECT_TRUE(controller.OnPeerMove(35));  // white's cell, not black's
    EXPECT_EQ(controller.board(), before);
    EXPECT_EQ(values.moveCount, 0);
    // The notice goes to the opponent with command 2, which tells its side to stop taking clicks,
    // while the local player is told to move.
    EXPECT_EQ(view.sysInfos, std::vector<QString>{u"我没棋下了,对方再走一步!/0/2"_s});
    EXPECT_EQ(view.said, std::vector<QString>{u"对方没有棋下了,你再走一步!"_s});
    EXPECT_TRUE(controller.AcceptsClicks());
}

TEST_F(LanController, WhenTheLocalPlayerMustPassTheOpponentIsToldAndKeepsTheTurn)
{
    // Black's 13 leaves white without a move while black still has 86.
    controller.board() = BoardFromRows(Rows({{11, 'B'}, {12, 'W'}, {87, 'W'}, {88, 'B'}}));
    // 13 turns 12, leaving white with 87 alone, next to the black disc in the corner and with
    // nothing to enclose. The notice with command 1 lets the opponent click again.
    EXPECT_TRUE(controller.OnPeerMove(13));
    EXPECT_EQ(view.said, std::vector<QString>{u"+ \r\n>>你没棋下了,该对方再走一步!\r\n\r\n"_s});
    EXPECT_EQ(view.sysInfos, std::vector<QString>{u"对方没棋下了,你再走一步!/1/1"_s});
    EXPECT_FALSE(controller.AcceptsClicks());
    EXPECT_TRUE(controller.OpponentToMove());
    EXPECT_TRUE(controller.OnPeerMove(86));
    EXPECT_EQ(view.said.back(), u"? 你输了，还需加油哦!\r\n是否再来一局?"_s) << "the opponent's last move ends the game";
    EXPECT_FALSE(values.lanMode);
    EXPECT_FALSE(controller.OpponentToMove());
}

TEST_F(Controller, TakeBackRepaintsTheReplayedBoard)
{
    controller.NewGame(false);
    controller.OnCellClicked(34);
    controller.OnComputerTurn();
    const int repaints = view.repaints;
    // Undoes the computer's move and the user's move before it, going from two moves to none. The
    // board is shown again as a whole, with one repaint.
    controller.TakeBack();
    EXPECT_EQ(values.moveCount, 0);
    EXPECT_EQ(view.repaints, repaints + 1);
}

// Two players of a LAN game, their moves and turn notices carried between them in order. After a
// take-back agreed on, both boards show the same position, one that was played, with the turn where
// it was; passes included.
TEST(LanTakeBack, BothBoardsGoBackToTheSamePlayedPosition)
{
    struct Player {
        GameValues values;
        RecordingView view;
        BoardController controller{values, view};
    };
    Player black, white;
    // One queue for both directions, so messages are delivered in the order they were collected.
    // Each carries the player it is meant for.
    std::deque<std::pair<Player*, std::function<void(Player&)>>> wire;
    // The fixed seed makes each run play the same games, so a failure can be repeated.
    std::mt19937 random(12);
    int acrossPasses = 0;
    // Collects what both views recorded, then delivers a single message. Delivering may produce
    // new output, which the next call collects; false means that nothing is left on the way.
    const auto deliver = [&] {
        for (Player* player : {&black, &white}) {
            Player& other = player == &black ? white : black;
            // Moves are queued ahead of the same player's notices, so the receiver has played the
            // move before a notice changes the turn.
            for (int cell : player->view.sentMoves)
                wire.emplace_back(&other, [cell](Player& p) { p.controller.OnPeerMove(cell); });
            for (const QString& info : player->view.sysInfos) {
                const QString command = info.section(u'/', -1);
                // Command 1 gives the receiver the turn and 2 takes it away. Other notices, such
                // as the request for another game, are dropped.
                if (command == u"1"_s)
                    wire.emplace_back(&other, [](Player& p) { p.controller.SetAcceptClicks(true); });
                if (command == u"2"_s)
                    wire.emplace_back(&other, [](Player& p) { p.controller.SetAcceptClicks(false); });
            }
            player->view.sentMoves.clear();
            player->view.sysInfos.clear();
        }
        if (wire.empty()) return false;
        auto [to, message] = wire.front();
        wire.pop_front();
        message(*to);
        return true;
    };
    // Games go on until five take-backs have crossed a pass, with 100 games as the limit. The
    // check at the end fails if that was not enough.
    for (int game = 0; game < 100 && acrossPasses < 5; ++game) {
        black.controller.StartLanGame(true);
        white.controller.StartLanGame(false);
        // The colour to move serves directly as the index, so both colour values have to be below
        // 3.
        std::vector<std::pair<int, Board>> played[3];  // by the colour to move: moves made and the board
        for (;;) {
            // The boards can be compared once nothing is on the way; before that, one side may be
            // a move behind.
            while (deliver()) {
            }
            if (!black.values.lanMode || !white.values.lanMode) break;
            ASSERT_EQ(black.controller.board(), white.controller.board());
            const std::uint8_t toMove = ColourToMove(black.controller.board(), black.values);
            Player& mover = toMove == kBlack ? black : white;
            ASSERT_TRUE(mover.controller.AcceptsClicks()) << "game " << game;
            ASSERT_FALSE((toMove == kBlack ? white : black).controller.AcceptsClicks());
            const int count = black.values.moveCount;
            auto& mine = played[toMove];
            mine.emplace_back(count, black.controller.board());
            // The latest position with the same colour to move that lies at least two moves back.
            // The current position was just added to the list, and one a single move back comes
            // from a pass by the other side.
            const auto earlier =
                std::find_if(mine.rbegin(), mine.rend(), [&](const auto& p) { return p.first <= count - 2; });
            bool passed = false;
            // Looks for two moves in a row by one colour. If white is to move after 6 moves and
            // was last to move after 3, moves 4 and 5 are both black's: white passed in between,
            // and the take-back covers three moves. When no earlier position exists the loop does
            // not run, so passed also guarantees that earlier can be read below.
            for (int i = earlier != mine.rend() ? earlier->first + 1 : count; i < count; ++i)
                passed = passed || black.values.moveColours[i] == black.values.moveColours[i - 1];
            if (passed && acrossPasses < 5) {
                // Each side works out the position from its own record of moves; nothing is sent
                // between them.
                black.controller.TakeBack();
                white.controller.TakeBack();
                ASSERT_EQ(black.controller.board(), earlier->second) << "game " << game;
                ASSERT_EQ(white.controller.board(), earlier->second);
                ASSERT_EQ(white.values.moveCount, earlier->first);
                ASSERT_TRUE(mover.controller.AcceptsClicks());
                ++acrossPasses;
                // Copied out first, because the erasing below changes the list that earlier points
                // into. The position gone back to is erased as well, since the next turn of the
                // loop records it again.
                const int back = earlier->first;
                for (auto& list : played)
                    std::erase_if(list, [back](const auto& p) { return p.first >= back; });
                continue;
            }
            std::vector<int> cells;
            MoveList move;
            // Finds the legal moves one by one, restarting just past the cell found last, until 0
            // says there are no more. The random choice below divides by their number, so it
            // relies on the side to move having at least one.
            for (int n = FindMove(mover.controller.board(), 0, toMove, move); n != 0;
                 n = FindMove(mover.controller.board(), move.cells[0] + 1, toMove, move))
                cells.push_back(move.cells[0]);
            mover.controller.OnCellClicked(cells[random() % cells.size()]);
        }
    }
    EXPECT_EQ(acrossPasses, 5);
}

}  // namespace
