#pragma once
// The computer's choice of move: a depth-limited minimax on the static evaluation in the middle game,
// where each node consults only its immediate parent for a cut-off, and a search to the end on the disc
// balance from move 48 on. A pass is never searched through: the position is scored with a penalty.
// Scores are from the computer's side, 16-bit, and wrap as such. Nothing is allocated: each level
// keeps one node on the stack.
#include "reversi/board.h"

#include <cstdint>

struct SearchNode {
    Board board;
    std::int16_t best = 0;  // cell of the chosen move, 0 = none
    std::int16_t score = 0;
};

class ComputerSearch {
public:
    explicit ComputerSearch(std::uint8_t opponentColour) : m_opponentColour(opponentColour) {}

    // How far the middle game looks for the level (0, 1, 2) at this move; 0 means the search to the end.
    static int MaxDepthFor(int level, int moveCount);

    void SearchMidgame(SearchNode& node, const SearchNode* parent, std::uint8_t colour);
    void SearchEndgame(SearchNode& node, const SearchNode* parent, std::uint8_t colour);

    // The computer's move on this board at this level and move number; 0 when it has none.
    int ChooseMove(const Board& board, int level, int moveCount);

    // Positions visited since construction (for the benchmark).
    std::uint64_t PositionCount() const { return m_positions; }

    std::uint8_t maxDepth = 0;
    std::uint8_t depthCounter = 0;

private:
    template <bool kEndgame>
    void Search(SearchNode& node, const SearchNode* parent, std::uint8_t colour);

    std::uint8_t m_opponentColour;
    std::uint64_t m_positions = 0;
};
