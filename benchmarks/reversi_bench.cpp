// Speed of the Reversi computer opponent at its strongest level (or the level named as argument): seeded games against a player that
// moves at random, timing every computer move. Prints positions searched per second and the time per
// move in the middle game (depth-limited) and from move 48 on (searched to the end).
#include "reversi/board.h"
#include "reversi/computer_search.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGames = 6;
constexpr int kStrongest = 2;

struct Timings {
    std::vector<double> middle;
    std::vector<double> end;
};

int RandomMove(const Board& board, std::uint8_t colour, std::mt19937& random)
{
    std::vector<int> cells;
    MoveList move;
    for (int count = FindMove(board, kFirstCell, colour, move); count != 0;
         count = FindMove(board, move.cells[0] + 1, colour, move))
        cells.push_back(move.cells[0]);
    return cells.empty() ? 0 : cells[random() % cells.size()];
}

void Print(const char* what, std::vector<double> seconds)
{
    if (seconds.empty()) return;
    std::sort(seconds.begin(), seconds.end());
    double total = 0;
    for (double s : seconds) total += s;
    std::printf("%s: %zu moves, mean %.1f ms, median %.1f ms, slowest %.1f ms\n", what, seconds.size(),
                total / seconds.size() * 1e3, seconds[seconds.size() / 2] * 1e3, seconds.back() * 1e3);
}

}  // namespace

int main(int argc, char** argv)
{
    // A level may be named to compare: 0, 1 or 2 (the default, the strongest).
    const int level = argc > 1 ? std::atoi(argv[1]) : kStrongest;
    std::mt19937 random(2425);
    Timings timings;
    std::uint64_t positions = 0;
    double searchSeconds = 0;
    for (int game = 0; game < kGames; ++game) {
        Board board;
        GameValues values;
        InitBoard(board, values);
        values.opponentColour = game % 2 == 0 ? kWhite : kBlack;
        std::uint8_t toMove = kBlack;
        while (!IsGameOver(board)) {
            if (!HasMove(board, toMove)) {
                toMove = OtherColour(toMove);
                continue;
            }
            int cell;
            if (toMove == values.opponentColour) {
                ComputerSearch search(values.opponentColour);
                const auto start = Clock::now();
                cell = search.ChooseMove(board, level, values.moveCount);
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                (values.moveCount >= 48 ? timings.end : timings.middle).push_back(seconds);
                positions += search.PositionCount();
                searchSeconds += seconds;
            } else {
                cell = RandomMove(board, toMove, random);
            }
            if (!ApplyMove(board, values, cell, toMove, nullptr)) {
                std::printf("illegal move %d\n", cell);
                return 1;
            }
            toMove = OtherColour(toMove);
        }
    }
    std::printf("reversi: %.2f million positions per second searched (%d games at level %d)\n",
                positions / searchSeconds / 1e6, kGames, level);
    Print("reversi: middle game (depth-limited)", timings.middle);
    Print("reversi: from move 48 (to the end)", timings.end);
}
