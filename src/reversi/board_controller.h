#pragma once
// The rules of play around one board, without a window: the user's clicks become moves, the computer
// takes its turn (moving again while the user has to pass), a LAN move goes to the opponent, and the
// end of a game is announced. The window that shows the board is its BoardView.
#include "reversi/board.h"
#include "reversi/board_view.h"

class BoardController {
public:
    // The board starts in the starting position, refusing clicks until a game begins.
    BoardController(GameValues& values, BoardView& view);

    Board& board() { return m_board; }
    GameValues& values() { return m_values; }
    std::uint8_t LocalColour() const { return OtherColour(m_values.opponentColour); }

    bool AcceptsClicks() const { return m_acceptClicks; }
    void SetAcceptClicks(bool accept) { m_acceptClicks = accept; }

    // A new game; a game in progress is given up only when the user agrees (a LAN start does not ask).
    // False when the user said No.
    bool NewGame(bool fromLan);

    // A LAN game begins without asking: the player of black moves first, the other waits for its move.
    void StartLanGame(bool localPlaysBlack);

    // The user clicked a cell (a border cell or a cell outside the board only beeps).
    void OnCellClicked(int cell);

    // The computer's turn, with its moves again while the user has none; then the status line.
    void OnComputerTurn();
    // The turn that PostComputerTurn asked for, unless a new game came first.
    void RunPostedComputerTurn();

    // In a LAN game: whether a move of the opponent may come now (none while a move is being shown).
    bool OpponentToMove() const { return m_values.lanMode && !m_acceptClicks && !m_moving; }
    // A move was made and either side can still move: a game the user would lose by starting another.
    bool GameInProgress() const;
    // The opponent's move. Refused, changing nothing, when it is not the opponent's turn; a move that
    // is not legal here counts as the opponent's pass.
    bool OnPeerMove(int cell);

    // Back to the last position in which the side to move now was to move, at least two moves back
    // (against the computer: the user's turn). False, changing nothing, while a move is being shown.
    bool TakeBack();

    // The end of a LAN game: ask the opponent for another, or go back to no LAN game.
    void AskForRematch();
    void EndLanGame();

    void ShowResult();

private:
    void ComputerMove();

    GameValues& m_values;
    BoardView& m_view;
    Board m_board{};
    bool m_acceptClicks = false;
    // A move is being shown: the animation keeps the event loop running, and a click or a peer's move
    // arriving then must not play a second move.
    bool m_moving = false;
    // The user has moved and the computer's answer waits in the event loop: clicks wait for it too.
    bool m_computerTurnPending = false;
};
