#pragma once
// The game's one window: the board, the status line, the opponent, the message and chat boxes, and
// the menu of game commands (a game against the computer at three levels, a LAN game, take-back,
// the computer moving first, the rules). It deletes itself when closed.
#include "reversi/board.h"

#include <QDialog>
#include <QPointer>

class CBoardWnd;
class CSelectOpponentDlg;
class GameLanLink;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CGameDlg : public QDialog {
    Q_OBJECT
public:
    // values outlive the dialog; lan may be null (no LAN game then).
    CGameDlg(GameValues& values, GameLanLink* lan, QWidget* parent = nullptr);
    ~CGameDlg() override;

    CBoardWnd& board() { return *m_board; }
    const QString& OpponentIp() const { return m_opponentIp; }
    const QString& OpponentName() const { return m_opponentName; }
    // The selection dialog while it is shown, or null.
    CSelectOpponentDlg* VisibleSelection() const;

    // A LAN game against the host begins; the player of black moves first.
    void SetOpponent(const QString& ip, const QString& name, bool localPlaysBlack);
    void AppendInfo(const QString& text);
    // From the opponent: a move, a chat line, a notice or request.
    void OnPeerMove(int cell);
    void OnPeerChat(const QString& text);
    void OnPeerSysInfo(const QString& text, int type, int command);

    void NewComputerGame();
    void NewLanGame();
    void TakeBack();
    void ComputerFirst();
    void SendChat();
    void ShowRules();
    // Exit from the menu: asks during a game; a LAN opponent is told of the leaving.
    void Exit();

public slots:
    // The close box and Escape: ask during a game; a LAN opponent is told of the leaving.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    QString StatusText(const QString& form, int black, int white) const;
    void ShowStatus(int white, int black, bool localTurn);
    void ShowStartStatus();
    bool AgreeToLeave();
    // Once, on the way out: tells a LAN opponent that this side left.
    void Leave();
    void EndLanGameByOpponent();
    void TakeBackHere();
    void SetLevel(int level);

    GameValues& m_values;
    GameLanLink* m_lan;
    CBoardWnd* m_board;
    QLabel* m_status;
    QPlainTextEdit* m_opponentBox;
    QPlainTextEdit* m_messageBox;
    QLineEdit* m_chatInput;
    QAction* m_computerFirst = nullptr;
    QAction* m_levels[3] = {};
    QPointer<CSelectOpponentDlg> m_selection;
    QString m_opponentIp;
    QString m_opponentName;
    bool m_leaving = false;
};
