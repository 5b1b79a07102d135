/*
 * Steers a game by turning clicks, computer turns and LAN moves into ApplyMove calls and reporting
 * the outcome to the view. Against the computer, a click plays a move and posts a turn, which the
 * event loop later brings back through RunPostedComputerTurn. In a LAN game m_acceptClicks tells
 * whose turn it is: a local move clears it and the opponent's move or pass sets it again. m_moving
 * shuts out further moves while one is being shown.
 */
#include "reversi/board_controller.h"

#include "reversi/computer_search.h"

using namespace Qt::StringLiterals;

namespace {

// Set for the length of a scope, also when it is left early.
class Flag {
public:
    explicit Flag(bool& flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag instead of restoring an earlier value, so two scopes on one flag must not
    // nest.
    ~Flag() { m_flag = false; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

private:
    bool& m_flag;
};

}  // namespace

BoardController::BoardController(GameValues& values, BoardView& view) : m_values(values), m_view(view)
{
    InitBoard(m_board, m_values);
}

bool BoardController::NewGame(bool fromLan)
{
    // With no move recorded the board already stands in its starting position, so there is nothing
    // to ask about or repaint.
    if (m_values.moveCount != 0) {
        if (!fromLan && !m_view.AskYesNo(u"开始新游戏吗?"_s, MessageIcon::kQuestion)) return false;
        InitBoard(m_board, m_values);
        m_view.RepaintBoard();
    }
    m_values.lanMode = fromLan;
    m_acceptClicks = true;
    // A turn posted in the previous game may still arrive; with this cleared,
    // RunPostedComputerTurn ignores it.
    m_computerTurnPending = false;
    return true;
}

void BoardController::StartLanGame(bool localPlaysBlack)
{
    NewGame(true);
    // Must follow NewGame, which can reset the opponent to white and always accepts clicks.
    m_values.opponentColour = localPlaysBlack ? kWhite : kBlack;
    m_acceptClicks = localPlaysBlack;
}

void BoardController::OnCellClicked(int cell)
{
    if (!m_acceptClicks || m_moving || m_computerTurnPending) return;
    bool played;
    {
        Flag moving(m_moving);
        played = ApplyMove(m_board, m_values, cell, LocalColour(), &m_view);
    }
    if (!played) {
        m_view.Beep();
        return;
    }
    m_view.StatusChanged(CountDiscs(m_board), false);
    // Over only when neither side can move. If just the computer is stuck, its turn is still
    // posted, and ComputerMove announces the pass.
    const bool over = !HasMove(m_board, LocalColour()) && !HasMove(m_board, m_values.opponentColour);
    if (m_values.lanMode) {
        // Sent even when the move ends the game, and before ShowResult, which puts the board back
        // to the start.
        m_view.SendMove(cell);
        m_acceptClicks = false;
    } else {
        if (!over) {
            // Set before posting, so that no click slips in between the user's move and the
            // answer.
            m_computerTurnPending = true;
            m_view.PostComputerTurn();
        }
        m_view.ComputerFirstUnavailable();
    }
    if (over) ShowResult();
}

void BoardController::OnComputerTurn()
{
    // Cleared first, so one request runs one turn; from here m_moving holds off the clicks.
    m_computerTurnPending = false;
    {
        // The flag also covers the message boxes that ComputerMove opens, not only the flips.
        Flag moving(m_moving);
        ComputerMove();
    }
    m_view.StatusChanged(CountDiscs(m_board), true);
}

void BoardController::RunPostedComputerTurn()
{
    if (m_computerTurnPending) OnComputerTurn();
}

// Each round plays one computer move with a new search. It returns when the user can move, goes
// round again when only the computer can, and leaves for the result when nobody can.
void BoardController::ComputerMove()
{
    for (;;) {
        ComputerSearch search(m_values.opponentColour);
        const int cell = search.ChooseMove(m_board, m_values.level, m_values.moveCount);
        if (ApplyMove(m_board, m_values, cell, m_values.opponentColour, &m_view)) {
            if (HasMove(m_board, LocalColour())) return;
            if (!HasMove(m_board, m_values.opponentColour)) break;
            m_view.ShowMessage(u"你没棋下了,我再走一步!"_s);
            continue;
        }
        // A cell that ApplyMove refuses is taken as the computer having no move: the user goes on
        // if able, otherwise the game is over.
        if (HasMove(m_board, LocalColour())) {
            m_view.ShowMessage(u"我没棋下了,你再走一步!"_s);
            return;
        }
        break;
    }
    ShowResult();
}

// True says only that no move was being shown. The board is repainted even when there was no
// earlier position to return to.
bool BoardController::TakeBack()
{
    if (m_moving) return false;
    // In a LAN game both boards take back to the same position: the turn stays with whoever has it.
    const std::uint8_t mover = !m_values.lanMode || m_acceptClicks ? LocalColour() : m_values.opponentColour;
    ::TakeBack(m_board, m_values, mover);
    m_view.RepaintBoard();
    return true;
}

bool BoardController::OnPeerMove(int cell)
{
    if (!OpponentToMove()) return false;
    bool played;
    {
        Flag moving(m_moving);
        played = ApplyMove(m_board, m_values, cell, m_values.opponentColour, &m_view);
    }
    // Looked up after the attempt because both branches below need it; a refused move has left the
    // board unchanged.
    const bool localHasMove = HasMove(m_board, LocalColour());
    if (!played) {
        if (!localHasMove) {
            ShowResult();
            return true;
        }
        m_view.SendSysInfo(u"我没棋下了,对方再走一步!"_s, 0, 2);
        m_view.ShowMessage(u"对方没有棋下了,你再走一步!"_s);
        m_acceptClicks = true;
        return true;
    }
    // While the local player passes, m_acceptClicks stays false, so OpponentToMove still holds and
    // the opponent's next move is accepted.
    if (!localHasMove) {
        if (!HasMove(m_board, m_values.opponentColour)) {
            ShowResult();
            return true;
        }
        // The local player passes: the turn stays with the opponent, who is told to move again.
        m_view.AppendInfo(u"\r\n>>你没棋下了,该对方再走一步!\r\n\r\n"_s);
        m_view.SendSysInfo(u"对方没棋下了,你再走一步!"_s, 1, 1);
        m_view.StatusChanged(CountDiscs(m_board), false);
        return true;
    }
    m_view.StatusChanged(CountDiscs(m_board), true);
    m_acceptClicks = true;
    return true;
}

bool BoardController::GameInProgress() const
{
    return m_values.moveCount != 0 && (HasMove(m_board, LocalColour()) || HasMove(m_board, m_values.opponentColour));
}

// Only sends the question. No answer is awaited, and ShowResult goes on to end the current game.
void BoardController::AskForRematch()
{
    m_view.SendSysInfo(u"对方还继续和你玩黑白棋，您是否同意？"_s, 1, 6);
}

// Leaves no moves recorded, so the next NewGame starts without asking. Clicks are refused until
// then.
void BoardController::EndLanGame()
{
    InitBoard(m_board, m_values);
    m_view.RepaintBoard();
    m_values.lanMode = false;
    m_acceptClicks = false;
    m_computerTurnPending = false;
}

void BoardController::ShowResult()
{
    // Counted before anything else, because EndLanGame resets the board. With the opponent white,
    // 30 white and 34 black discs make a local win.
    const DiscCounts counts = CountDiscs(m_board);
    const bool opponentWhite = m_values.opponentColour == kWhite;
    const int opponent = opponentWhite ? counts.white : counts.black;
    const int local = opponentWhite ? counts.black : counts.white;
    if (!m_values.lanMode) {
        m_view.ShowMessage(opponent > local   ? u"虽然你很历害,但我还是赢了你!"_s
                           : local > opponent ? u"让你一次,下次你可没这么走运了!"_s
                                              : u"我没好好下,你才有机会平局!"_s);
        // Against the computer the final position stays on the board.
        return;
    }
    if (opponent > local) {
        if (m_view.AskYesNo(u"你输了，还需加油哦!\r\n是否再来一局?"_s, MessageIcon::kInformation)) AskForRematch();
    } else if (local > opponent) {
        m_view.ShowMessage(u"恭喜你获胜!"_s);
    } else if (opponentWhite) {
        // Only the player of black is asked about a rematch after a draw.
        if (m_view.AskYesNo(u"平局！势均力敌呀!"_s, MessageIcon::kInformation)) AskForRematch();
    } else {
        m_view.ShowMessage(u"平局！势均力敌呀!"_s);
    }
    // Reached on every LAN outcome, whether or not a rematch was asked for.
    EndLanGame();
}
