/*
 * Paints the board and its discs, passes left clicks to the controller and carries out what the
 * controller asks of its view. Calls run both ways: mousePressEvent enters m_controller, which
 * answers through the BoardView overrides, and those repaint, open boxes or emit signals.
 * paintEvent draws from the controller's board, except for the one cell that OnCellChanged is
 * turning by means of m_animating, m_animatedCell and m_frame. That animation runs a nested event
 * loop, so other events are handled before it returns.
 */
#include "reversi/board_wnd.h"

#include "reversi/board_geometry.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

void PaintBackground(QPainter& painter)
{
    painter.fillRect(0, 0, kBoardWindowSize, kBoardWindowSize, QColor(0, 0, 255));
    painter.fillRect(2, 2, 378, 378, QColor(34, 120, 60));
    painter.setPen(QPen(QColor(10, 60, 25), 1));
    for (int i = 0; i <= 8; ++i) {
        const int at = 22 + kCellPitch * i - 1;
        painter.drawLine(at, 21, at, 21 + 8 * kCellPitch);
        painter.drawLine(21, at, 21 + 8 * kCellPitch, at);
    }
}

// Frame 0 is the white disc, frame 7 the black one; between them the disc narrows to its edge and
// widens again with the other face up.
void PaintDisc(QPainter& painter, QPoint topLeft, int frame)
{
    // Frames 0 and 7 give a factor of 1, the full width; frames 3 and 4 give about 0.22. The lower
    // limit of 4 keeps a disc seen edge-on visible. Frames 0 to 3 are drawn white, 4 to 7 black.
    const double turn = std::abs(std::cos(frame * M_PI / (CBoardWnd::kFlipFrames - 1)));
    const double width = std::max(4.0, kDiscSize * turn);
    const QRectF disc(topLeft.x() + (kDiscSize - width) / 2, topLeft.y(), width, kDiscSize);
    const bool black = frame * 2 >= CBoardWnd::kFlipFrames;
    QRadialGradient shade(disc.center() - QPointF(width / 5, kDiscSize / 5), kDiscSize * 0.7);
    shade.setColorAt(0, black ? QColor(110, 110, 110) : QColor(255, 255, 255));
    shade.setColorAt(1, black ? QColor(0, 0, 0) : QColor(190, 190, 190));
    painter.setPen(QPen(QColor(20, 20, 20), 1));
    painter.setBrush(shade);
    painter.drawEllipse(disc);
}

// Texts may come from the LAN opponent: always shown as plain text, never as markup.
int RunBox(QWidget* owner, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, u"黑白棋"_s, QString(text).replace(u"\r\n"_s, u"\n"_s), buttons, owner);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

}  // namespace

CBoardWnd::CBoardWnd(GameValues& values, QWidget* parent)
    : QWidget(parent), m_controller(values, *this)
{
    setFixedSize(kBoardWindowSize, kBoardWindowSize);
    // The board takes focus by Tab but not by a click, so a click on it leaves the keyboard focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
}

void CBoardWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintBackground(painter);
    const Board& board = m_controller.board();
    for (int cell = kFirstCell; cell <= kLastCell; ++cell) {
        // The turning disc shows its current frame; a repaint of the whole window meanwhile keeps the
        // other discs.
        if (m_animating && cell == m_animatedCell) {
            PaintDisc(painter, DiscTopLeft(cell), m_frame);
        } else if (board[cell] == kBlack || board[cell] == kWhite) {
            PaintDisc(painter, DiscTopLeft(cell), board[cell] == kBlack ? kFlipFrames - 1 : 0);
        }
    }
}

void CBoardWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    m_controller.OnCellClicked(CellAtPoint(at.x(), at.y()));
}

void CBoardWnd::OnCellChanged(int cell, int step, std::uint8_t colour)
{
    // Clearing the flag first makes this repaint draw the cell from the board and not from a
    // frame; with step 0 that is all that happens.
    m_animating = false;
    repaint(CellSquare(cell));
    if (step == 0) return;
    m_animating = true;
    m_animatedCell = cell;
    const bool toBlack = colour == kBlack;
    // The disc starts with the face it is losing: 0 up to 7 when it turns black, 7 down to 0 when
    // it turns white. At 50 ms a frame the turn takes about 400 ms.
    m_frame = toBlack ? 0 : kFlipFrames - 1;
    const QRect square(DiscTopLeft(cell), QSize(kCellPitch, kCellPitch));
    for (int i = 0; i < kFlipFrames; ++i) {
        repaint(square);
        // The wait keeps the events flowing; a quit of the program ends it too.
        QEventLoop wait;
        QTimer::singleShot(m_frameMs, &wait, &QEventLoop::quit);
        wait.exec();
        m_frame += toBlack ? 1 : -1;
    }
    // m_frame now stands at 8 or -1, outside the frames, so the flag must drop before the next
    // paint.
    m_animating = false;
}

void CBoardWnd::RepaintBoard()
{
    repaint();
}

void CBoardWnd::Beep()
{
    QApplication::beep();
}

void CBoardWnd::ShowMessage(const QString& text)
{
    RunBox(window(), QMessageBox::Information, text, QMessageBox::Ok);
}

bool CBoardWnd::AskYesNo(const QString& text, MessageIcon icon)
{
    const auto kind = icon == MessageIcon::kQuestion ? QMessageBox::Question : QMessageBox::Information;
    return RunBox(window(), kind, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CBoardWnd::PostComputerTurn()
{
    // Queued, so the computer's turn starts from an event loop and not inside the present call; if
    // the window is destroyed first, Qt drops the call.
    QMetaObject::invokeMethod(this, [this] { m_controller.RunPostedComputerTurn(); }, Qt::QueuedConnection);
}

void CBoardWnd::StatusChanged(DiscCounts counts, bool localTurn)
{
    emit statusChanged(counts.white, counts.black, localTurn);
}

void CBoardWnd::ComputerFirstUnavailable()
{
    emit computerFirstUnavailable();
}

void CBoardWnd::AppendInfo(const QString& text)
{
    emit infoToAppend(text);
}

void CBoardWnd::SendMove(int cell)
{
    emit moveToSend(cell);
}

void CBoardWnd::SendSysInfo(const QString& text, int type, int command)
{
    emit sysInfoToSend(text, type, command);
}
