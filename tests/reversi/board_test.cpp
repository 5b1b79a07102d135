// The rules of the Reversi board: legal moves with their flips, passes, the end of the game, refused
// moves and taking moves back.
#include "reversi/board.h"

#include "reversi/board_text.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The count covers the move's own cell and its flips. Entries of the list past it do not belong to
// this move, so they are left out of the comparison.
std::vector<int> MoveCells(const MoveList& move, int count)
{
    return std::vector<int>(move.cells.begin(), move.cells.begin() + count);
}

// Row and column count from 1 and a cell is row * 10 + column, so white starts on 44 and 55, black
// on 45 and 54.
const std::vector<std::string> kStart = {"........", "........", "........", "...WB...",
                                         "...BW...", "........", "........", "........"};

struct Position {
    const char* name;
    std::vector<std::string> rows;
    std::uint8_t colour;
    std::vector<std::vector<int>> moves;  // each: the move's cell, then its flips in order
};

class LegalMoves : public testing::TestWithParam<Position> {};

TEST_P(LegalMoves, AreFoundInCellOrderWithTheirFlips)
{
    const Position& p = GetParam();
    const Board board = BoardFromRows(p.rows);
    std::vector<std::vector<int>> found;
    MoveList move;
    // Each search resumes one past the cell just found, and a count of 0 ends the walk. For black
    // at the start the searches begin at 0, 35, 44, 57 and 66 and give 34, 43, 56, 65 and nothing.
    for (int count = FindMove(board, 0, p.colour, move); count != 0;
         count = FindMove(board, move.cells[0] + 1, p.colour, move))
        found.push_back(MoveCells(move, count));
    EXPECT_EQ(found, p.moves);
}

// In StartBlack, 34 flips 44 because black's 54 lies behind it. In OpenRuns, a black disc on 11
// would face white from 12 to 18 and then the border, so 11 is absent from the list, while 24
// flips 34 against black's 44. The names become part of the test names and must differ from each
// other.
INSTANTIATE_TEST_SUITE_P(
    Positions, LegalMoves,
    testing::Values(
        Position{"StartBlack", kStart, kBlack, {{34, 44}, {43, 44}, {56, 55}, {65, 55}}},
        Position{"StartWhite", kStart, kWhite, {{35, 45}, {46, 45}, {53, 54}, {64, 54}}},
        // A run that reaches the border or an empty cell flips nothing.
        Position{"OpenRuns", {".WWWWWWW", "........", "...W....", "..WB....", "........", "........", "........",
                              "........"},
                 kBlack,
                 {{24, 34}, {42, 43}}},
        // Black has no move: a pass, while white still has one.
        Position{"BlackPasses", {"WB......", "........", "........", "........", "........", "........",
                                 "........", "........"},
                 kBlack,
                 {}},
        Position{"WhiteAfterBlackPasses",
                 {"WB......", "........", "........", "........", "........", "........", "........",
                  "........"},
                 kWhite,
                 {{13, 12}}}),
    [](const testing::TestParamInfo<Position>& info) { return info.param.name; });

TEST(GameEnd, FullBoardsAndOneColourBoardsEndTheGame)
{
    std::vector<std::string> full(8, "BBBBBBBB");
    // Row 4 gets white on 44, 45 and 46, which leaves black 64 - 3 = 61 discs. White's balance is
    // its own discs less the other's: 3 - 61 = -58.
    full[3] = "BBBWWWBB";
    Board board = BoardFromRows(full);
    EXPECT_FALSE(HasMove(board, kBlack));
    EXPECT_FALSE(HasMove(board, kWhite));
    EXPECT_TRUE(IsGameOver(board));
    EXPECT_EQ(CountDiscs(board).white, 3);
    EXPECT_EQ(CountDiscs(board).black, 61);
    EXPECT_EQ(DiscBalance(board, kWhite), -58);

    // Sixty cells are empty here, but with no white disc black has nothing to flip, and white has
    // no disc of its own to close a run.
    board = BoardFromRows({"........", "........", "...BB...", "...BB...", "........", "........", "........",
                           "........"});
    EXPECT_TRUE(IsGameOver(board));

    // Black cannot move, yet white can play 13 and flip 12, so the end of the game has to depend
    // on both colours.
    board = BoardFromRows({"WB......", "........", "........", "........", "........", "........", "........",
                           "........"});
    EXPECT_FALSE(IsGameOver(board)) << "a pass is not the end";
}

TEST(FindMove, ListsFlipsDirectionByDirectionFromTheMoveOutward)
{
    // Every direction flips, in the order -11, +11, -9, +9, -1, +1, -10, +10; the +1 run has two discs.
    const Board board = BoardFromRows({"........", ".B.B.B..", "..WWW...", ".BW.WWB.", "..WWW...", ".B.B.B..",
                                       "........", "........"});
    MoveList move;
    // The count is 10: the cell 44 and nine flips. The +1 run gives 45 before 46 and closes on
    // black's 47.
    const int count = FindMove(board, 44, kBlack, move);
    EXPECT_EQ(MoveCells(move, count), (std::vector<int>{44, 33, 55, 35, 53, 43, 45, 46, 34, 54}));
}

TEST(FindMove, StartsAtTheGivenCell)
{
    const Board board = BoardFromRows(kStart);
    MoveList move;
    EXPECT_EQ(FindMove(board, 0, kBlack, move), 2);
    EXPECT_EQ(move.cells[0], 34);
    // A start one past 34 skips that move and finds 43, the next legal cell.
    EXPECT_EQ(FindMove(board, 35, kBlack, move), 2);
    EXPECT_EQ(move.cells[0], 43);
    // Black's last legal cell is 65, so 66 leaves nothing to find, and 89 lies beyond 88, the last
    // playing cell.
    EXPECT_EQ(FindMove(board, 66, kBlack, move), 0);
    EXPECT_EQ(FindMove(board, 89, kBlack, move), 0);
    EXPECT_EQ(FindMove(board, -40, kBlack, move), 2) << "a start below the board starts at its first cell";
}

// Keeps the calls in the order they arrive, so a test can check the sequence of steps as well as
// the cells.
class RecordingObserver : public BoardObserver {
public:
    void OnCellChanged(int cell, int step, std::uint8_t colour) override
    {
        changes.push_back({cell, step, colour});
    }
    std::vector<std::vector<int>> changes;
};

TEST(ApplyMove, PlacesFlipsRecordsAndTellsEachStep)
{
    // The run from 62 over 53 closes on black's 44, and the run over 52 and 42 closes on black's
    // 32.
    Board board = BoardFromRows({"........", "........", ".B......", ".W.B....", ".WW.....", "........",
                                 "........", "........"});
    GameValues values;
    RecordingObserver observer;
    // 62 flips 53 (-9), then 52 and 42 (-10): three flips, four steps.
    ASSERT_TRUE(ApplyMove(board, values, 62, kBlack, &observer));
    // Step 0 is the placed disc. The flips follow as steps 1 to 3 in the order of the move list,
    // each with the mover's colour.
    EXPECT_EQ(observer.changes,
              (std::vector<std::vector<int>>{{62, 0, 1}, {53, 1, 1}, {52, 2, 1}, {42, 3, 1}}));
    EXPECT_EQ(values.moveCount, 1);
    EXPECT_EQ(values.moveHistory[0], 62);
    for (int cell : {62, 53, 52, 42}) EXPECT_EQ(board[cell], kBlack) << cell;
}

TEST(ApplyMove, RefusedMovesChangeNothing)
{
    Board board = BoardFromRows(kStart);
    GameValues values;
    ASSERT_TRUE(ApplyMove(board, values, 34, kBlack, nullptr));
    // Taken after black's move, so the comparison below also covers the disc flipped on 44 and not
    // just the start.
    const Board before = board;
    RecordingObserver observer;
    // Occupied, border, out of the grid, and empty cells that flip nothing (32 lies before white's
    // legal 33).
    for (int cell : {44, 34, 0, 10, 19, 89, 99, -5, 1000, 11, 32}) {
        // A search from 32 would run on to 33, so that cell shows that a legal move further along
        // is not played in place of the one asked for.
        EXPECT_FALSE(ApplyMove(board, values, cell, kWhite, &observer)) << cell;
    }
    EXPECT_EQ(board, before);
    EXPECT_EQ(values.moveCount, 1);
    EXPECT_TRUE(observer.changes.empty());
}

TEST(TakeBack, RemovesTheLastTwoMovesAndKeepsTheOpponent)
{
    Board board;
    GameValues values;
    InitBoard(board, values);
    // Set after InitBoard, which puts white here. Black differs from that default, so the later
    // check would notice if taking back reset the colour.
    values.opponentColour = kBlack;
    EXPECT_FALSE(TakeBack(board, values, kBlack));
    EXPECT_EQ(board, BoardFromRows(kStart));

    ASSERT_TRUE(ApplyMove(board, values, 34, kBlack, nullptr));
    EXPECT_FALSE(TakeBack(board, values, kWhite));
    EXPECT_EQ(values.moveCount, 1) << "one move is not taken back";

    ASSERT_TRUE(ApplyMove(board, values, 35, kWhite, nullptr));
    EXPECT_TRUE(TakeBack(board, values, kBlack));
    EXPECT_EQ(board, BoardFromRows(kStart));
    EXPECT_EQ(values.moveCount, 0);
    EXPECT_EQ(values.opponentColour, kBlack);

    // Black plays 34, white 35 and black 36. White is then to move, and two moves back leaves just
    // black's 34.
    for (int cell : {34, 35, 36}) ASSERT_TRUE(ApplyMove(board, values, cell, cell == 35 ? kWhite : kBlack, nullptr));
    // The expected position is played on a separate board with its own values, so the game under
    // test is left alone.
    Board afterFirst = BoardFromRows(kStart);
    GameValues scratch;
    ASSERT_TRUE(ApplyMove(afterFirst, scratch, 34, kBlack, nullptr));
    EXPECT_TRUE(TakeBack(board, values, kWhite));
    EXPECT_EQ(board, afterFirst);
    EXPECT_EQ(values.moveCount, 1);
    EXPECT_EQ(values.moveHistory[0], 34);
}

// Random games, taken back at every turn: the result is always the last position, at least two moves
// back, in which the side to move now was to move, as it was played; passes included.
TEST(TakeBack, GoesBackToAPositionThatWasPlayedAlsoAcrossPasses)
{
    struct Played {
        Board board;
        int moveCount;
        std::uint8_t toMove;
    };
    // A fixed seed makes the generator yield the same numbers in every run, so a failing game can
    // be repeated.
    std::mt19937 random(53);
    int acrossPasses = 0;
    for (int game = 0; game < 200; ++game) {
        Board board;
        GameValues values;
        InitBoard(board, values);
        std::vector<Played> played;
        // ColourToMove skips a side that must pass, and kEmpty ends the game.
        for (std::uint8_t toMove = kBlack; toMove != kEmpty; toMove = ColourToMove(board, values)) {
            played.push_back({board, values.moveCount, toMove});
            // The last match wins because the loop does not stop at the first. If the moves were
            // black, white, black, black, white is to move at count 4 and the match is count 1,
            // three moves back. The pointer leads into played, so it must not be used after the
            // next push_back.
            const Played* expected = nullptr;
            for (const Played& earlier : played)
                if (earlier.moveCount <= values.moveCount - 2 && earlier.toMove == toMove)
                    expected = &earlier;
            // Taking back works on copies, so the game itself goes on from the current position.
            Board taken = board;
            GameValues takenValues = values;
            ASSERT_EQ(TakeBack(taken, takenValues, toMove), expected != nullptr) << game;
            if (expected != nullptr) {
                ASSERT_EQ(taken, expected->board) << "game " << game << ", move " << int(values.moveCount);
                ASSERT_EQ(takenValues.moveCount, expected->moveCount);
                ASSERT_EQ(ColourToMove(taken, takenValues), toMove);
                // Two neighbouring moves of one colour mean that the other side passed between
                // them. The index starts one past the first move taken back, since each step also
                // looks at the move before it.
                for (int i = expected->moveCount + 1; i < values.moveCount; ++i)
                    if (values.moveColours[i] == values.moveColours[i - 1]) ++acrossPasses;
            }
            std::vector<int> moves;
            MoveList move;
            for (int count = FindMove(board, 0, toMove, move); count != 0;
                 count = FindMove(board, move.cells[0] + 1, toMove, move))
                moves.push_back(move.cells[0]);
            // This relies on ColourToMove naming a side that has a move: with an empty list the
            // remainder would divide by zero.
            ASSERT_TRUE(ApplyMove(board, values, moves[random() % moves.size()], toMove, nullptr));
        }
    }
    EXPECT_GT(acrossPasses, 20) << "the games must pass now and then for the test to mean anything";
}

TEST(InitBoard, SetsTheBorderAndTheStartAndKeepsLevelAndLanMode)
{
    Board board;
    // Old contents in all cells, so that a cell InitBoard skips does not happen to look right.
    board.fill(7);
    GameValues values;
    values.moveCount = 9;
    values.opponentColour = kBlack;
    values.level = 2;
    values.lanMode = true;
    InitBoard(board, values);
    // The four edges are checked directly because the comparison with kStart cannot prove them:
    // BoardFromRows gets its own border from InitBoard.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(board[i], kBorder);
        EXPECT_EQ(board[90 + i], kBorder);
        EXPECT_EQ(board[i * 10], kBorder);
        EXPECT_EQ(board[i * 10 + 9], kBorder);
    }
    EXPECT_EQ(board, BoardFromRows(kStart));
    EXPECT_EQ(values.moveCount, 0);
    EXPECT_EQ(values.opponentColour, kWhite);
    EXPECT_EQ(values.level, 2);
    EXPECT_TRUE(values.lanMode);
}

}  // namespace
