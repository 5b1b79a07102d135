#pragma once
// The computer's static judgement of a position for one colour: runs of discs along the rows, columns
// and both diagonals (edges and corners weigh most, discs next to an empty corner cost), minus 44 for
// each corner the other colour holds. Scores are 16-bit and wrap as such.
#include "reversi/board.h"

#include <cstdint>

std::int16_t Evaluate(const Board& board, std::uint8_t colour);

// The four line scans that Evaluate sums; the diagonal scans include their corner terms.
std::int16_t ScanRows(const Board& board, std::uint8_t colour);
std::int16_t ScanColumns(const Board& board, std::uint8_t colour);
std::int16_t ScanDiagonalsDown(const Board& board, std::uint8_t colour);
std::int16_t ScanDiagonalsUp(const Board& board, std::uint8_t colour);
