/*
 * Keeps the record that incoming LAN messages are checked against. NoteSent stores what this side
 * asked for, and Admit compares each arriving message with it, using up a pending take-back or
 * rematch request when its answer comes. A sent message must therefore be reported to NoteSent, or
 * its answer is turned away.
 */
#include "reversi/lan_game_session.h"

void LanGameSession::SetOpponent(const QString& ip)
{
    // A change of opponent also drops both pending requests, so an answer to the former opponent's
    // game cannot count in the new one.
    m_opponentIp = ip;
    m_takeBackAsked = false;
    m_rematchAsked = false;
}

void LanGameSession::ForgetOpponent()
{
    SetOpponent(QString());
}

void LanGameSession::NoteSent(const QString& to, const LanGameMessage& message)
{
    if (message.kind == LanMessageKind::kAskComeGame) m_invited.insert(to);
    if (message.kind != LanMessageKind::kSysInfo || to != m_opponentIp) return;
    if (message.command == LanCommand::kTakeBackAsked) m_takeBackAsked = true;
    if (message.command == LanCommand::kRematchAsked) m_rematchAsked = true;
}

bool LanGameSession::Admit(const QString& sender, const LanGameMessage& message, bool opponentToMove)
{
    switch (message.kind) {
        case LanMessageKind::kAgreeGame:
            return m_invited.count(sender) != 0;
        case LanMessageKind::kPlayer:
            return !m_opponentIp.isEmpty() && sender == m_opponentIp && opponentToMove;
        case LanMessageKind::kChat:
            return !m_opponentIp.isEmpty() && sender == m_opponentIp;
        case LanMessageKind::kSysInfo:
            break;
        default:
            // Probes, invitations, refusals and late-acceptance notices: the user answers them.
            return true;
    }
    if (m_opponentIp.isEmpty() || sender != m_opponentIp) return false;
    switch (message.command) {
        case LanCommand::kRefused:
            m_takeBackAsked = m_rematchAsked = false;
            return true;
        case LanCommand::kTakeBackAgreed:
            // The exchange returns the old flag and clears it, so a first agreement yields true
            // and a repeated one false.
            return std::exchange(m_takeBackAsked, false);
        case LanCommand::kRematchAgreed:
            return std::exchange(m_rematchAsked, false);
        default:
            return true;
    }
}
