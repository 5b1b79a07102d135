#include "reversi/evaluation.h"

#include <vector>

namespace {

// One family of lines: where each begins, its step and its length, and the scan's own weights.
struct LineSet {
    int first;
    int step;
    int length;
};

// How a scan scores a run beyond its length: on a touching run, and on a run inside a line that is not
// full (the cells next to a corner that give it away).
struct ScanRules {
    int mainLines[2];               // first cells of the lines where w is 10 instead of 2
    int touchPenaltyFirstCells[2];  // lines whose touching runs cost 2 instead of earning w
    int innerPenalty;
    bool (*innerPenaltyApplies)(int lineFirst, int runFirst, int runLast);
};

int ScanLine(const Board& board, std::uint8_t colour, const LineSet& line, const ScanRules& rules)
{
    bool full = true;
    for (int i = 0; i < line.length; ++i) {
        if (board[line.first + i * line.step] == kEmpty) full = false;
    }
    const int lastCell = line.first + (line.length - 1) * line.step;
    const int w = line.first == rules.mainLines[0] || line.first == rules.mainLines[1] ? 10 : 2;
    const bool touchCosts =
        line.first == rules.touchPenaltyFirstCells[0] || line.first == rules.touchPenaltyFirstCells[1];
    int score = 0;
    for (int i = 0; i < line.length;) {
        if (board[line.first + i * line.step] != colour) {
            ++i;
            continue;
        }
        const int runStart = i;
        while (i < line.length && board[line.first + i * line.step] == colour) ++i;
        const int runFirst = line.first + runStart * line.step;
        const int runLast = line.first + (i - 1) * line.step;
        const bool touches = runFirst == line.first || runLast == lastCell;
        if (full || touches) score += i - runStart;
        if (touches) {
            score += touchCosts ? -2 : w;
        } else if (!full && rules.innerPenaltyApplies(line.first, runFirst, runLast)) {
            score -= rules.innerPenalty;
        }
    }
    return score;
}

int ScanLines(const Board& board, std::uint8_t colour, const LineSet* lines, int count,
              const ScanRules& rules)
{
    int score = 0;
    for (int i = 0; i < count; ++i) score += ScanLine(board, colour, lines[i], rules);
    return score;
}

// A corner held earns 10; an empty or lost corner makes each of its three neighbours held cost 2.
int CornerTerm(const Board& board, std::uint8_t colour, int corner, int a, int b, int c)
{
    if (board[corner] == colour) return 10;
    return -2 * ((board[a] == colour) + (board[b] == colour) + (board[c] == colour));
}

constexpr LineSet kRows[] = {{11, 1, 8}, {21, 1, 8}, {31, 1, 8}, {41, 1, 8},
                             {51, 1, 8}, {61, 1, 8}, {71, 1, 8}, {81, 1, 8}};
constexpr LineSet kColumns[] = {{11, 10, 8}, {12, 10, 8}, {13, 10, 8}, {14, 10, 8},
                                {15, 10, 8}, {16, 10, 8}, {17, 10, 8}, {18, 10, 8}};
constexpr LineSet kDiagonalsDown[] = {{13, 9, 3}, {14, 9, 4}, {15, 9, 5}, {16, 9, 6},
                                      {17, 9, 7}, {18, 9, 8}, {28, 9, 7}, {38, 9, 6},
                                      {48, 9, 5}, {58, 9, 4}, {68, 9, 3}};
constexpr LineSet kDiagonalsUp[] = {{61, 11, 3}, {51, 11, 4}, {41, 11, 5}, {31, 11, 6},
                                    {21, 11, 7}, {11, 11, 8}, {12, 11, 7}, {13, 11, 6},
                                    {14, 11, 5}, {15, 11, 4}, {16, 11, 3}};

// Cells 0 never begin a line, so {0, 0} means "no line whose touching runs cost".
constexpr ScanRules kRowRules = {
    {11, 81}, {0, 0}, 10, [](int first, int runFirst, int runLast) {
        return (first == 11 || first == 81) && (runFirst % 10 == 2 || runLast % 10 == 7);
    }};
constexpr ScanRules kColumnRules = {
    {11, 18}, {0, 0}, 20, [](int first, int runFirst, int runLast) {
        return (first == 11 || first == 18) && (runFirst / 10 == 2 || runLast / 10 == 7);
    }};
constexpr ScanRules kDiagonalDownRules = {
    {18, 18}, {17, 28}, 20, [](int, int runFirst, int runLast) { return runFirst == 27 || runLast == 72; }};
constexpr ScanRules kDiagonalUpRules = {
    {11, 11}, {21, 12}, 20, [](int, int runFirst, int runLast) { return runFirst == 22 || runLast == 77; }};

// The search scores millions of positions: each line's score for every filling of its cells is worked
// out once, so that scoring a position is a lookup per line.
struct ScoredLine {
    const LineSet* line;
    std::vector<std::int16_t> byPattern[2];  // black, white; pattern = sum of cell value * 3^i
};

int PatternOf(const Board& board, const LineSet& line)
{
    int pattern = 0;
    for (int i = line.length - 1; i >= 0; --i) pattern = pattern * 3 + board[line.first + i * line.step];
    return pattern;
}

void AddScoredLines(std::vector<ScoredLine>& out, const LineSet* lines, int count, const ScanRules& rules)
{
    for (int n = 0; n < count; ++n) {
        const LineSet& line = lines[n];
        int patterns = 1;
        for (int i = 0; i < line.length; ++i) patterns *= 3;
        ScoredLine scored{&line, {}};
        Board board{};
        for (int pattern = 0; pattern < patterns; ++pattern) {
            for (int i = 0, rest = pattern; i < line.length; ++i, rest /= 3) {
                board[line.first + i * line.step] = static_cast<std::uint8_t>(rest % 3);
            }
            scored.byPattern[0].push_back(static_cast<std::int16_t>(ScanLine(board, kBlack, line, rules)));
            scored.byPattern[1].push_back(static_cast<std::int16_t>(ScanLine(board, kWhite, line, rules)));
        }
        out.push_back(std::move(scored));
    }
}

const std::vector<ScoredLine>& ScoredLines()
{
    static const std::vector<ScoredLine> lines = [] {
        std::vector<ScoredLine> all;
        AddScoredLines(all, kRows, 8, kRowRules);
        AddScoredLines(all, kColumns, 8, kColumnRules);
        AddScoredLines(all, kDiagonalsDown, 11, kDiagonalDownRules);
        AddScoredLines(all, kDiagonalsUp, 11, kDiagonalUpRules);
        return all;
    }();
    return lines;
}

// The corners at the ends of the main step-9 and step-11 lines.
int CornerTermsDown(const Board& board, std::uint8_t colour)
{
    return CornerTerm(board, colour, 11, 12, 21, 22) + CornerTerm(board, colour, 88, 78, 87, 77);
}

int CornerTermsUp(const Board& board, std::uint8_t colour)
{
    return CornerTerm(board, colour, 18, 17, 28, 27) + CornerTerm(board, colour, 81, 71, 82, 72);
}

}  // namespace

std::int16_t ScanRows(const Board& board, std::uint8_t colour)
{
    return static_cast<std::int16_t>(ScanLines(board, colour, kRows, 8, kRowRules));
}

std::int16_t ScanColumns(const Board& board, std::uint8_t colour)
{
    return static_cast<std::int16_t>(ScanLines(board, colour, kColumns, 8, kColumnRules));
}

std::int16_t ScanDiagonalsDown(const Board& board, std::uint8_t colour)
{
    int score = ScanLines(board, colour, kDiagonalsDown, 11, kDiagonalDownRules);
    score += CornerTermsDown(board, colour);
    return static_cast<std::int16_t>(score);
}

std::int16_t ScanDiagonalsUp(const Board& board, std::uint8_t colour)
{
    int score = ScanLines(board, colour, kDiagonalsUp, 11, kDiagonalUpRules);
    score += CornerTermsUp(board, colour);
    return static_cast<std::int16_t>(score);
}

std::int16_t Evaluate(const Board& board, std::uint8_t colour)
{
    const int side = colour == kBlack ? 0 : 1;
    int score = CornerTermsDown(board, colour) + CornerTermsUp(board, colour);
    for (const ScoredLine& scored : ScoredLines()) score += scored.byPattern[side][PatternOf(board, *scored.line)];
    const std::uint8_t other = OtherColour(colour);
    for (int corner : {11, 88, 18, 81}) {
        if (board[corner] == other) score -= 44;
    }
    return static_cast<std::int16_t>(score);
}
