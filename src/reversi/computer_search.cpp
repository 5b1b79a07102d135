/*
 * Looks for the computer's best move by recursion over the moves FindMove yields, with one
 * template serving both phases. ChooseMove takes the depth from MaxDepthFor and starts the midgame
 * or the endgame search; each node leaves its result in score and best, where its caller reads it.
 * A direct call of SearchMidgame needs maxDepth and depthCounter set beforehand.
 */
#include "reversi/computer_search.h"

#include "reversi/evaluation.h"

namespace {

std::int16_t Add16(std::int16_t a, int b)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(a) + static_cast<std::uint16_t>(b));
}

}  // namespace

int ComputerSearch::MaxDepthFor(int level, int moveCount)
{
    static constexpr int kOpening[3] = {6, 7, 8};
    static constexpr int kMiddle[3] = {5, 6, 7};
    if (moveCount >= 48) return 0;
    const int index = level < 0 ? 0 : level > 2 ? 2 : level;
    return moveCount <= 10 ? kOpening[index] : kMiddle[index];
}

void ComputerSearch::SearchMidgame(SearchNode& node, const SearchNode* parent, std::uint8_t colour)
{
    Search<false>(node, parent, colour);
}

void ComputerSearch::SearchEndgame(SearchNode& node, const SearchNode* parent, std::uint8_t colour)
{
    Search<true>(node, parent, colour);
}

template <bool kEndgame>
void ComputerSearch::Search(SearchNode& node, const SearchNode* parent, std::uint8_t colour)
{
    ++m_positions;
    MoveList move;
    int count = FindMove(node.board, kFirstCell, colour, move);
    if (!kEndgame) ++depthCounter;
    const std::uint8_t other = OtherColour(colour);
    const bool maximising = colour == m_opponentColour;
    // The root counts as 1, so a limit of 6 scores the positions reached after five moves. The
    // endgame search has no limit and stops where the side to play has no move.
    if (count == 0 || (!kEndgame && depthCounter == maxDepth)) {
        node.score = kEndgame ? DiscBalance(node.board, m_opponentColour) : Evaluate(node.board, m_opponentColour);
        if (count == 0 && HasMove(node.board, other)) {
            const int penalty = kEndgame ? 10 : 15;
            node.score = Add16(node.score, maximising ? -penalty : penalty);
        }
        return;
    }
    node.score = maximising ? -32767 : 32767;
    SearchNode child;
    while (count != 0) {
        child.board = node.board;
        child.best = 0;
        for (int i = 0; i < count; ++i) child.board[move.cells[i]] = colour;
        const std::uint8_t savedDepth = depthCounter;
        Search<kEndgame>(child, &node, other);
        // The child raised the counter on entry; its siblings must start from the same depth.
        depthCounter = savedDepth;
        if (maximising ? child.score > node.score : child.score < node.score) {
            node.score = child.score;
            node.best = move.cells[0];
        }
        // Say a maximising parent already has 12 and this minimising node falls to 9: it can only
        // fall further, so the parent will not take it. A tie cuts as well, because the parent
        // changes its move only for a strictly better score.
        if (parent != nullptr && (maximising ? node.score >= parent->score : node.score <= parent->score)) return;
        count = FindMove(node.board, move.cells[0] + 1, colour, move);
    }
}

int ComputerSearch::ChooseMove(const Board& board, int level, int moveCount)
{
    SearchNode root;
    root.board = board;
    root.best = 0;
    const int depth = MaxDepthFor(level, moveCount);
    if (depth == 0) {
        SearchEndgame(root, nullptr, m_opponentColour);
    } else {
        maxDepth = static_cast<std::uint8_t>(depth);
        depthCounter = 0;
        SearchMidgame(root, nullptr, m_opponentColour);
    }
    return root.best;
}
