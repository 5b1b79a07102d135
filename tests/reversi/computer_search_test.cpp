// The computer opponent: its evaluation on known positions, its depth by level and move number, its
// choice among equal moves, and whole seeded games against a player that moves at random.
#include "reversi/computer_search.h"

#include "reversi/board_text.h"
#include "reversi/evaluation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kStart = {"........", "........", "........", "...WB...",
                                         "...BW...", "........", "........", "........"};

// The total is the sum of the four scans less 44 for each corner the other colour holds, so a case
// must keep its five numbers in step: TopEdgeRunFromCorner has 13 + 17 + 13 + 13 = 56.
struct EvaluationCase {
    const char* name;
    std::vector<std::pair<int, std::uint8_t>> added;  // discs added to the starting position
    std::uint8_t colour;
    int rows, columns, down, up, total;
};

class Evaluation : public testing::TestWithParam<EvaluationCase> {};

TEST_P(Evaluation, SumsTheFourScansLessTheCornersLost)
{
    const EvaluationCase& c = GetParam();
    Board board = BoardFromRows(kStart);
    // Discs are set straight on the board without flipping anything, so a case need not be a
    // position that a game could reach.
    for (auto [cell, colour] : c.added) board[cell] = colour;
    EXPECT_EQ(ScanRows(board, c.colour), c.rows);
    EXPECT_EQ(ScanColumns(board, c.colour), c.columns);
    EXPECT_EQ(ScanDiagonalsDown(board, c.colour), c.down);
    EXPECT_EQ(ScanDiagonalsUp(board, c.colour), c.up);
    EXPECT_EQ(Evaluate(board, c.colour), c.total);
}

// The same discs are judged from both sides. Black's corner on 11 brings white four scans of 0 and
// a total of -44, while a white disc there gives white 11 + 11 + 10 + 11 = 43.
INSTANTIATE_TEST_SUITE_P(
    Positions, Evaluation,
    testing::Values(EvaluationCase{"StartBlack", {}, kBlack, 0, 0, 0, 0, 0},
                    EvaluationCase{"StartWhite", {}, kWhite, 0, 0, 0, 0, 0},
                    EvaluationCase{"TopEdgeRunFromCorner", {{11, kBlack}, {12, kBlack}, {13, kBlack}}, kBlack,
                                   13, 17, 13, 13, 56},
                    EvaluationCase{"TopEdgeRunSeenByWhite", {{11, kBlack}, {12, kBlack}, {13, kBlack}}, kWhite,
                                   0, 0, 0, 0, -44},
                    EvaluationCase{"NextToEmptyCornerOnEdge", {{12, kBlack}}, kBlack, -10, 3, -2, -1, -10},
                    EvaluationCase{"DiagonalNextToEmptyCorner", {{22, kBlack}}, kBlack, 0, 0, -2, -20, -22},
                    EvaluationCase{"CornerLost", {{11, kWhite}}, kBlack, 0, 0, 0, 0, -44},
                    EvaluationCase{"CornerHeld", {{11, kWhite}}, kWhite, 11, 11, 10, 11, 43}),
    [](const testing::TestParamInfo<EvaluationCase>& info) { return info.param.name; });

TEST(Evaluation, AFullLineCountsItsInnerRunsWithoutPenalty)
{
    // Row 1 full, black inside from column 2 to 7: its length counts, the run beside the corner costs
    // nothing while no corner cell is left empty.
    Board board = BoardFromRows({"WBBBBBBW", "........", "........", "...WB...", "...BW...", "........",
                                 "........", "........"});
    // The run from 12 to 17 is six long. The middle rows add nothing, as in the StartBlack case.
    EXPECT_EQ(ScanRows(board, kBlack), 6);
    board[11] = kEmpty;
    EXPECT_EQ(ScanRows(board, kBlack), -10) << "an open row: the run beside the empty corner costs";
    board[11] = kWhite;
    // With 18 black the run goes from 12 to 18: seven for its length and ten for reaching the end.
    board[18] = kBlack;
    EXPECT_EQ(ScanRows(board, kBlack), 7 + 10) << "the run touches the row's end";
}

TEST(Evaluation, AgreesWithItsFourScansOverRandomGames)
{
    std::mt19937 random(7);
    for (int game = 0; game < 200; ++game) {
        PlayRandomGame(random, [&](const Board& board, const GameValues&, std::uint8_t) {
            for (std::uint8_t colour : {kBlack, kWhite}) {
                int expected = ScanRows(board, colour) + ScanColumns(board, colour) +
                               ScanDiagonalsDown(board, colour) + ScanDiagonalsUp(board, colour);
                // The corners are no part of the scans and are taken off here one by one, so two
                // lost corners cost 88.
                for (int corner : {11, 18, 81, 88}) expected -= board[corner] == OtherColour(colour) ? 44 : 0;
                // The sum is built as an int and narrowed to 16 bits before it is compared with
                // the result of Evaluate.
                EXPECT_EQ(Evaluate(board, colour), static_cast<std::int16_t>(expected)) << game;
            }
            // Returning false ends the game at the first failed position, which keeps one fault
            // from being reported after every later move.
            return !HasFailure();
        });
    }
}

TEST(SearchDepth, FollowsLevelAndMoveNumber)
{
    // Each case is level, move number and depth. Up to move 10 the depth is 6 plus the level, from
    // 11 to 47 it is 5 plus the level, and from 48 on it is 0 for all levels tested.
    const int cases[][3] = {{0, 0, 6},  {1, 0, 7},  {2, 10, 8}, {0, 11, 5}, {1, 30, 6},
                            {2, 47, 7}, {0, 48, 0}, {2, 48, 0}, {1, 60, 0}};
    for (const auto& c : cases) EXPECT_EQ(ComputerSearch::MaxDepthFor(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST(ChooseMove, AmongEqualOutcomesTakesTheLowestCellAndPassesWithoutAMove)
{
    // Black ends the game with all 64 discs whether it plays 11 or 18 first.
    std::vector<std::string> rows(8, "BBBBBBBB");
    // Black flips 12 from cell 11 and 17 from cell 18. White cannot move in between, so both
    // orders fill the board with black. The 62 discs fit the move number 58 passed below, counting
    // the four at the start.
    rows[0] = ".WBBBBW.";
    const Board board = BoardFromRows(rows);
    ComputerSearch black(kBlack);
    EXPECT_EQ(black.ChooseMove(board, 2, 58), 11);
    ComputerSearch white(kWhite);
    // 0 is a border cell and so can never be a move, which leaves it free to mean a pass.
    EXPECT_EQ(white.ChooseMove(board, 2, 58), 0) << "white has no move";
}

TEST(ChooseMove, FromMove48OnTheLevelDoesNotMatter)
{
    std::mt19937 random(48);
    int compared = 0;
    for (int game = 0; game < 20; ++game) {
        PlayRandomGame(random, [&](const Board& board, const GameValues& values, std::uint8_t toMove) {
            // Returning true plays on. The first position with 48 moves or more is compared, and
            // then the game is dropped, so each game counts at most once.
            if (values.moveCount < 48) return true;
            ComputerSearch search(toMove);
            const int strongest = search.ChooseMove(board, 2, values.moveCount);
            EXPECT_EQ(search.ChooseMove(board, 0, values.moveCount), strongest) << game;
            ++compared;
            return false;
        });
    }
    // A game can end before move 48 and then adds no comparison, so fewer than 20 are accepted.
    EXPECT_GT(compared, 15);
}

// Legal moves found by walking rows and columns, apart from the rules under test.
bool PlainlyLegal(const Board& board, int cell, std::uint8_t colour)
{
    const int row = cell / 10, column = cell % 10;
    // The range is tested before the board is read, so a cell outside the playing area is refused
    // without looking at its contents.
    if (row < 1 || row > 8 || column < 1 || column > 8 || board[cell] != kEmpty) return false;
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            if (dr == 0 && dc == 0) continue;
            int r = row + dr, c = column + dc, between = 0;
            // The walk stops by row and column, not by the border value, which keeps this check
            // independent of how the board marks its edge.
            while (r >= 1 && r <= 8 && c >= 1 && c <= 8 && board[r * 10 + c] == OtherColour(colour)) {
                r += dr;
                c += dc;
                ++between;
            }
            // At least one disc must lie between. For black on 34 at the start, going down passes
            // white's 44 and reaches black's 54, so the move is legal. An own disc right beside
            // the cell closes nothing.
            if (between > 0 && r >= 1 && r <= 8 && c >= 1 && c <= 8 && board[r * 10 + c] == colour) return true;
        }
    }
    return false;
}

bool PlainlyHasMove(const Board& board, std::uint8_t colour)
{
    // The range also crosses border cells such as 19 and 20, which PlainlyLegal turns down.
    for (int cell = 11; cell <= 88; ++cell) {
        if (PlainlyLegal(board, cell, colour)) return true;
    }
    return false;
}

// The disc counts are filled in only when a game is played to its end. After an early return both
// stay 0.
struct GameOutcome {
    int computerDiscs = 0;
    int otherDiscs = 0;
    bool computerMovedIllegally = false;
};

// One game of the computer at the level against a player that picks uniformly among its legal moves.
GameOutcome PlayAgainstRandom(std::uint8_t computerColour, int level, std::mt19937& random)
{
    Board board;
    GameValues values;
    InitBoard(board, values);
    values.opponentColour = computerColour;
    std::uint8_t toMove = kBlack;
    GameOutcome outcome;
    // The end is decided by the plain rules above, so a mistake in the board's own move search
    // cannot end a game early.
    while (PlainlyHasMove(board, kBlack) || PlainlyHasMove(board, kWhite)) {
        int cell;
        if (toMove == computerColour) {
            ComputerSearch search(computerColour);
            cell = search.ChooseMove(board, level, values.moveCount);
            // A pass is legal only when the plain rules find no move for the computer, so passing
            // up a possible move counts as illegal too.
            const bool legal = cell == 0 ? !PlainlyHasMove(board, toMove) : PlainlyLegal(board, cell, toMove);
            if (!legal) {
                outcome.computerMovedIllegally = true;
                return outcome;
            }
        } else {
            const std::vector<int> cells = LegalCells(board, toMove);
            cell = cells.empty() ? 0 : cells[random() % cells.size()];
        }
        // A pass is not handed to ApplyMove. It leaves the board and the move count alone and just
        // gives the turn to the other side.
        if (cell != 0 && !ApplyMove(board, values, cell, toMove, nullptr)) {
            outcome.computerMovedIllegally = toMove == computerColour;
            return outcome;
        }
        toMove = OtherColour(toMove);
    }
    const DiscCounts counts = CountDiscs(board);
    outcome.computerDiscs = computerColour == kWhite ? counts.white : counts.black;
    outcome.otherDiscs = computerColour == kWhite ? counts.black : counts.white;
    return outcome;
}

// 1,000 games in ten parts that run side by side: mostly at the quickest level, every tenth game at
// the middle one and every fiftieth at the strongest, the computer taking black and white in turn.
class RandomGames : public testing::TestWithParam<int> {};

TEST_P(RandomGames, TheComputerNeverMovesIllegally)
{
    // Each part has its own seed, 1000 to 1009, so the parts play different games and any one of
    // them can be repeated alone.
    std::mt19937 random(1000 + GetParam());
    for (int game = 0; game < 100; ++game) {
        // The test for 50 must come before the one for 10, since 0 and 50 satisfy both. Each part
        // thus has 2 games at level 2, 8 at level 1 and 90 at level 0.
        const int level = game % 50 == 0 ? 2 : game % 10 == 0 ? 1 : 0;
        const std::uint8_t colour = game % 2 == 0 ? kWhite : kBlack;
        ASSERT_FALSE(PlayAgainstRandom(colour, level, random).computerMovedIllegally)
            << "part " << GetParam() << ", game " << game;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, RandomGames, testing::Range(0, 10));

TEST(RandomGames, TheStrongestLevelBeatsARandomPlayer)
{
    std::mt19937 random(2425);
    int wins = 0;
    for (int game = 0; game < 100; ++game) {
        const GameOutcome outcome = PlayAgainstRandom(game % 2 == 0 ? kWhite : kBlack, 2, random);
        ASSERT_FALSE(outcome.computerMovedIllegally) << game;
        // A draw is not a win, so up to five draws or losses are accepted.
        if (outcome.computerDiscs > outcome.otherDiscs) ++wins;
    }
    EXPECT_GE(wins, 95);
    std::printf("the strongest level won %d of 100 games\n", wins);
}

}  // namespace
