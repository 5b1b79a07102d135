#pragma once
// The board window of the Reversi game: draws the board and its discs, turns a click into the user's
// move, shows every flipped disc turning over in eight frames, and runs the computer's turn after the
// user's. The rules of play are its BoardController; the game dialog listens to its signals.
#include "reversi/board_controller.h"
#include "reversi/board_view.h"

#include <QWidget>

class CBoardWnd : public QWidget, private BoardView {
    Q_OBJECT
    // The wait between two frames of a turning disc (tests that play whole games shorten it).
    Q_PROPERTY(int frameMs MEMBER m_frameMs)
public:
    // The board belongs to the game whose values are given; the window is 383 x 383.
    explicit CBoardWnd(GameValues& values, QWidget* parent = nullptr);

    BoardController& controller() { return m_controller; }

    static constexpr int kFlipFrames = 8;
    static constexpr int kFrameMs = 50;

signals:
    void statusChanged(int white, int black, bool localTurn);
    void computerFirstUnavailable();
    void moveToSend(int cell);
    void sysInfoToSend(const QString& text, int type, int command);
    void infoToAppend(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnCellChanged(int cell, int step, std::uint8_t colour) override;
    void RepaintBoard() override;
    void Beep() override;
    void ShowMessage(const QString& text) override;
    bool AskYesNo(const QString& text, MessageIcon icon) override;
    void PostComputerTurn() override;
    void StatusChanged(DiscCounts counts, bool localTurn) override;
    void ComputerFirstUnavailable() override;
    void AppendInfo(const QString& text) override;
    void SendMove(int cell) override;
    void SendSysInfo(const QString& text, int type, int command) override;

    BoardController m_controller;
    bool m_animating = false;
    int m_animatedCell = 0;
    int m_frame = 0;  // 0 white .. 7 black
    int m_frameMs = kFrameMs;
};
