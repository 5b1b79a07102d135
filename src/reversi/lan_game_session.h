#pragma once
// Which LAN game messages this side acts on. Everything from the network is hostile until checked: a
// game message counts only from the current opponent, an acceptance only from a host this side
// invited, a move only when it is the opponent's turn, and the answers to a take-back or rematch
// request only when this side asked. Whatever else arrives is dropped and changes nothing.
#include "reversi/lan_game_messages.h"

#include <QString>

#include <set>
#include <utility>

class LanGameSession {
public:
    const QString& OpponentIp() const { return m_opponentIp; }
    bool Invited(const QString& ip) const { return m_invited.count(ip) != 0; }
    // A LAN game begins (or begins again) against the host.
    void SetOpponent(const QString& ip);
    // The opponent left: no LAN opponent any more.
    void ForgetOpponent();

    // Remembers what this side asked for: invitations (for the rest of the run, since an invitee may
    // answer at any time), take-backs and rematches (until they are answered).
    void NoteSent(const QString& to, const LanGameMessage& message);

    // Whether to act on a message from the sender; opponentToMove says whether a move may come now.
    // An answer to a request is admitted once.
    bool Admit(const QString& sender, const LanGameMessage& message, bool opponentToMove);

private:
    QString m_opponentIp;
    std::set<QString> m_invited;
    bool m_takeBackAsked = false;
    bool m_rematchAsked = false;
};
