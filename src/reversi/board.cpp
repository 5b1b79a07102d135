/*
 * Finds, plays, records and takes back Reversi moves on a bordered grid. FindMove is the one test
 * of legality: ApplyMove, HasMove and through them the turn and end-of-game checks rest on it.
 * Board and GameValues must change together, because taking back rebuilds the position from the
 * recorded moves alone.
 */
#include "reversi/board.h"

#include <algorithm>

void InitBoard(Board& board, GameValues& values)
{
    board.fill(kEmpty);
    for (int i = 0; i < 10; ++i) {
        board[i] = board[90 + i] = board[i * 10] = board[i * 10 + 9] = kBorder;
    }
    board[44] = board[55] = kWhite;
    board[45] = board[54] = kBlack;
    values.moveCount = 0;
    values.opponentColour = kWhite;
}

int FindMove(const Board& board, int startCell, std::uint8_t colour, MoveList& out)
{
    const std::uint8_t other = OtherColour(colour);
    // The scan ends with cell 88, the last playing cell. Border cells on the way are not empty and
    // so are skipped, which lets a start of 0 work.
    for (int cell = std::max(startCell, 0); cell < 89; ++cell) {
        if (board[cell] != kEmpty) continue;
        int count = 1;
        // Entry 0 is kept free for the move itself. A run is written ahead of count and kept only
        // if it ends on an own disc; otherwise the next direction overwrites it. For black at the
        // start, cell 33 walks over 44 and 55 to the empty 66 and gains nothing; cell 34 walks
        // over 44 to black's 54, so the result is 2 with cells 34, 44.
        for (std::int16_t step : kDirectionSteps) {
            int walked = count;
            int next = cell + step;
            while (board[next] == other) {
                out.cells[walked++] = static_cast<std::int16_t>(next);
                next += step;
            }
            if (board[next] == colour) count = walked;
        }
        if (count > 1) {
            out.cells[0] = static_cast<std::int16_t>(cell);
            return count;
        }
    }
    return 0;
}

bool ApplyMove(Board& board, GameValues& values, int cell, std::uint8_t colour, BoardObserver* observer)
{
    if (cell < kFirstCell || cell > kLastCell) return false;
    MoveList move;
    const int count = FindMove(board, cell, colour, move);
    // FindMove searches onward from the cell, so it may report a later one: asked for 33 at the
    // start it finds 34, and the move is refused.
    if (count == 0 || move.cells[0] != cell) return false;
    for (int i = 0; i < count; ++i) board[move.cells[i]] = colour;
    // Each move fills one of the 60 cells empty at the start, so a game fits the 64 entries.
    values.moveColours[values.moveCount] = colour;
    values.moveHistory[values.moveCount++] = static_cast<std::int16_t>(cell);
    // The observer is told once the move is whole: showing a flip keeps the event loop running, and
    // whatever runs meanwhile must find a board that is not half changed.
    if (observer != nullptr) {
        for (int i = 0; i < count; ++i) observer->OnCellChanged(move.cells[i], i, colour);
    }
    return true;
}

DiscCounts CountDiscs(const Board& board)
{
    DiscCounts counts;
    for (int cell = kFirstCell; cell <= kLastCell; ++cell) {
        if (board[cell] == kWhite) ++counts.white;
        if (board[cell] == kBlack) ++counts.black;
    }
    return counts;
}

std::int16_t DiscBalance(const Board& board, std::uint8_t colour)
{
    const std::uint8_t other = OtherColour(colour);
    int balance = 0;
    for (int cell = kFirstCell; cell <= kLastCell; ++cell) {
        if (board[cell] == colour) ++balance;
        if (board[cell] == other) --balance;
    }
    return static_cast<std::int16_t>(balance);
}

bool HasMove(const Board& board, std::uint8_t colour)
{
    MoveList ignored;
    return FindMove(board, kFirstCell, colour, ignored) != 0;
}

bool IsGameOver(const Board& board)
{
    return !HasMove(board, kBlack) && !HasMove(board, kWhite);
}

std::uint8_t ColourToMove(const Board& board, const GameValues& values)
{
    if (values.moveCount == 0) return kBlack;
    const std::uint8_t last = values.moveColours[values.moveCount - 1];
    if (HasMove(board, OtherColour(last))) return OtherColour(last);
    return HasMove(board, last) ? last : kEmpty;
}

namespace {

// The position after the first `count` moves of the record.
void Replay(Board& board, GameValues& values, const GameValues& record, int count)
{
    InitBoard(board, values);
    // InitBoard has just made the opponent white.
    values.opponentColour = record.opponentColour;
    for (int i = 0; i < count; ++i)
        ApplyMove(board, values, record.moveHistory[i], record.moveColours[i], nullptr);
}

}  // namespace

bool TakeBack(Board& board, GameValues& values, std::uint8_t mover)
{
    if (values.moveCount < 2) return false;
    // A copy is needed, since each replay resets the count and rewrites the history in values.
    const GameValues record = values;
    for (int kept = record.moveCount - 2; kept >= 0; --kept) {
        Replay(board, values, record, kept);
        if (ColourToMove(board, values) == mover) return true;
    }
    // No earlier position fits, so the full record is replayed to restore the board.
    Replay(board, values, record, record.moveCount);
    return false;
}
