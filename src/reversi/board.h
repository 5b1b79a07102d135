#pragma once
// The Reversi board and its rules: a 10 x 10 grid whose outer ring is a border, so that every walk
// off the playing cells stops on a border cell without a bounds test. Cell number = row * 10 + column;
// the playing cells are rows and columns 1 to 8. No window: whoever shows the board listens through
// BoardObserver.
#include <array>
#include <cstdint>

enum : std::uint8_t { kEmpty = 0, kBlack = 1, kWhite = 2, kBorder = 255 };

using Board = std::array<std::uint8_t, 100>;

// Entry 0 is the cell of the move, the rest the cells it flips, direction by direction in the order of
// kDirectionSteps, each run from the cell next to the move outward. One disc and at most 18 flips.
struct MoveList {
    std::array<std::int16_t, 20> cells{};
};

inline constexpr std::array<std::int16_t, 8> kDirectionSteps = {-11, 11, -9, 9, -1, 1, -10, 10};
inline constexpr int kFirstCell = 11;
inline constexpr int kLastCell = 88;

inline constexpr std::uint8_t OtherColour(std::uint8_t colour)
{
    return static_cast<std::uint8_t>(~colour & 3);
}

// The values of the game in progress, kept apart from the board because the search copies boards by
// the thousand and these belong to the game, not to a position.
struct GameValues {
    std::array<std::int16_t, 64> moveHistory{};  // real moves only: passes leave no entry
    // The colour of each move: a colour moving twice in a row is where the other passed.
    std::array<std::uint8_t, 64> moveColours{};
    std::uint8_t moveCount = 0;                   // also read as "a game is in progress" when non-zero
    std::uint8_t opponentColour = kWhite;         // the computer's or the remote player's colour
    std::uint8_t level = 1;                       // 0, 1 or 2
    bool lanMode = false;
};

// Told of every disc that changes: step 0 is the placed disc, steps 1 and up the flipped ones.
class BoardObserver {
public:
    virtual ~BoardObserver() = default;
    virtual void OnCellChanged(int cell, int step, std::uint8_t colour) = 0;
};

struct DiscCounts {
    std::uint16_t white = 0;
    std::uint16_t black = 0;
};

// Empties the board, sets the border and the four starting discs; no moves made, the opponent white.
// The level and the LAN mode stay.
void InitBoard(Board& board, GameValues& values);

// The first legal move of the colour at or after the start cell: 1 + its flips, written to out, or 0.
int FindMove(const Board& board, int startCell, std::uint8_t colour, MoveList& out);

// Plays the colour's move at the cell when it is legal there and records it; otherwise changes nothing.
bool ApplyMove(Board& board, GameValues& values, int cell, std::uint8_t colour, BoardObserver* observer);

DiscCounts CountDiscs(const Board& board);

// Discs of the colour minus discs of the other colour.
std::int16_t DiscBalance(const Board& board, std::uint8_t colour);

bool HasMove(const Board& board, std::uint8_t colour);
bool IsGameOver(const Board& board);

// Who moves next after the recorded moves: the other colour, or the last mover again while the other
// has to pass; kEmpty once neither can move. Black opens the game.
std::uint8_t ColourToMove(const Board& board, const GameValues& values);

// Removes the last two moves, and more while that leaves the turn with the other side, so that `mover`
// (whoever was to move) is to move again. The moves are replayed from the start with their recorded
// colours, passes included. False, changing nothing, with fewer than two moves or no such position.
bool TakeBack(Board& board, GameValues& values, std::uint8_t mover);
