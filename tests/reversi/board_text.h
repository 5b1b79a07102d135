#pragma once
// Positions for the Reversi tests written as eight rows of '.', 'B' (black) and 'W' (white).
#include "reversi/board.h"

#include <random>
#include <string>
#include <vector>

inline Board BoardFromRows(const std::vector<std::string>& rows)
{
    Board board;
    GameValues ignored;
    InitBoard(board, ignored);
    for (int row = 1; row <= 8; ++row) {
        for (int column = 1; column <= 8; ++column) {
            const char c = rows[row - 1][column - 1];
            board[row * 10 + column] = c == 'B' ? kBlack : c == 'W' ? kWhite : kEmpty;
        }
    }
    return board;
}

// The cells of every legal move of the colour, in the order the rules enumerate them.
inline std::vector<int> LegalCells(const Board& board, std::uint8_t colour)
{
    std::vector<int> cells;
    MoveList move;
    for (int count = FindMove(board, kFirstCell, colour, move); count != 0;
         count = FindMove(board, move.cells[0] + 1, colour, move))
        cells.push_back(move.cells[0]);
    return cells;
}

// A game where both sides move at random: from the start, the position after each move (a pass
// included) is handed to the visitor until the game ends or the visitor returns false.
template <typename Visit>
void PlayRandomGame(std::mt19937& random, Visit visit)
{
    Board board;
    GameValues values;
    InitBoard(board, values);
    for (std::uint8_t toMove = kBlack; !IsGameOver(board); toMove = OtherColour(toMove)) {
        const std::vector<int> cells = LegalCells(board, toMove);
        if (!cells.empty()) ApplyMove(board, values, cells[random() % cells.size()], toMove, nullptr);
        if (!visit(board, values, OtherColour(toMove))) return;
    }
}
