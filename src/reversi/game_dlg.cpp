/*
 * Puts the game's dialog around the board and links three sides: the user's menu and chat, the
 * board's controller, and the LAN opponent. Menu actions call the controller; the board's signals
 * come back as status text or go out through m_lan. What the opponent sends enters by the OnPeer
 * methods. m_values is shared with the controller, and a non-empty m_opponentIp marks that there
 * is an opponent to send to. Closing passes through closeEvent, where Leave gives the opponent
 * notice once.
 */
#include "reversi/game_dlg.h"

#include "reversi/board_wnd.h"
#include "reversi/game_lan_link.h"
#include "reversi/rules_dlg.h"
#include "reversi/select_opponent_dlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTime>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Indexed by m_values.level, which therefore has to stay within 0 to 2.
const QString kLevelNames[3] = {u"初级"_s, u"中级"_s, u"高级"_s};

QPlainTextEdit* ColouredBox(QWidget* parent, const QColor& text, bool readOnly)
{
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(readOnly);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QColor(220, 220, 220));
    palette.setColor(QPalette::Text, text);
    box->setPalette(palette);
    return box;
}

QString Now()
{
    return QTime::currentTime().toString(u"HH:mm:ss"_s);
}

// Boxes over the dialog; texts from the opponent stay plain text.
void Inform(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Information, u"黑白棋"_s, QString(text).replace(u"\r\n"_s, u"\n"_s),
                    QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool AskYesNo(QWidget* owner, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, u"黑白棋"_s, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

CGameDlg::CGameDlg(GameValues& values, GameLanLink* lan, QWidget* parent)
    : QDialog(parent),
      m_values(values),
      m_lan(lan),
      m_board(new CBoardWnd(values, this)),
      m_status(new QLabel(this)),
      m_opponentBox(ColouredBox(this, QColor(0, 0, 255), true)),
      m_messageBox(ColouredBox(this, QColor(255, 0, 0), true)),
      m_chatInput(new QLineEdit(this))
{
    setWindowTitle(u"黑白棋"_s);
    // The dialog deletes itself once a close is accepted, so it has to be created with new, and
    // nobody may use a plain pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"PelorinGameDialog"_s);
    m_board->setObjectName(u"board"_s);
    // The board takes no clicks at first; the start text asks the user to begin a game from the
    // menu.
    m_board->controller().SetAcceptClicks(false);
    m_opponentBox->setObjectName(u"opponent"_s);
    m_messageBox->setObjectName(u"messages"_s);
    m_chatInput->setObjectName(u"chatInput"_s);
    m_status->setObjectName(u"status"_s);
    m_chatInput->setEnabled(lan != nullptr);
    auto* send = new QPushButton(u"发送"_s, this);
    send->setObjectName(u"send"_s);
    send->setEnabled(lan != nullptr);
    connect(send, &QPushButton::clicked, this, &CGameDlg::SendChat);
    connect(m_chatInput, &QLineEdit::returnPressed, this, &CGameDlg::SendChat);

    auto* side = new QGridLayout;
    side->addWidget(new QLabel(u"对手资料:"_s, this), 0, 0, 1, 2);
    side->addWidget(m_opponentBox, 1, 0, 1, 2);
    side->addWidget(new QLabel(u"信息内容:"_s, this), 2, 0, 1, 2);
    side->addWidget(m_messageBox, 3, 0, 1, 2);
    side->addWidget(new QLabel(u"发送内容:"_s, this), 4, 0, 1, 2);
    side->addWidget(m_chatInput, 5, 0);
    side->addWidget(send, 5, 1);
    side->setRowStretch(3, 1);
    side->setColumnStretch(0, 1);
    m_chatInput->setMinimumWidth(160);
    m_opponentBox->setMaximumHeight(60);
    auto* top = new QHBoxLayout;
    top->addWidget(m_board, 0, Qt::AlignTop);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    // BuildMenu attaches the bar through layout(), so the dialog's layout must exist by now. It
    // also creates m_computerFirst, which the lambda connected below uses.
    BuildMenu();
    layout->addLayout(top);
    layout->addWidget(m_status);

    connect(m_board, &CBoardWnd::statusChanged, this, &CGameDlg::ShowStatus);
    connect(m_board, &CBoardWnd::computerFirstUnavailable, this, [this] { m_computerFirst->setEnabled(false); });
    connect(m_board, &CBoardWnd::infoToAppend, this, &CGameDlg::AppendInfo);
    // In a game against the computer m_opponentIp is empty, so a move signalled by the board goes
    // no further than this.
    connect(m_board, &CBoardWnd::moveToSend, this, [this](int cell) {
        if (m_lan != nullptr && !m_opponentIp.isEmpty()) m_lan->SendMove(m_opponentIp, cell);
    });
    connect(m_board, &CBoardWnd::sysInfoToSend, this, [this](const QString& text, int type, int command) {
        if (m_lan != nullptr && !m_opponentIp.isEmpty()) m_lan->SendSysInfo(m_opponentIp, text, type, command);
    });
    ShowStartStatus();
}

CGameDlg::~CGameDlg() = default;

void CGameDlg::BuildMenu()
{
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    QMenu* start = bar->addMenu(u"开始(&O)"_s);
    start->addAction(u"新游戏--人机对战(&N)"_s, this, &CGameDlg::NewComputerGame);
    QAction* lanGame = start->addAction(u"新游戏--局域网对战(&W)"_s, this, &CGameDlg::NewLanGame);
    lanGame->setEnabled(m_lan != nullptr);
    start->addSeparator();
    const QString levelTexts[3] = {u"初级(&E)"_s, u"中级(&M)"_s, u"高级(&A)"_s};
    for (int level = 0; level < 3; ++level) {
        // A click on a checkable action toggles its own mark, so choosing the current level again
        // would clear it; SetLevel then sets all three marks anew.
        m_levels[level] = start->addAction(levelTexts[level], this, [this, level] { SetLevel(level); });
        m_levels[level]->setCheckable(true);
    }
    // The marks are refreshed from m_values each time the menu opens, so a level changed elsewhere
    // shows correctly.
    connect(start, &QMenu::aboutToShow, this, [this] { SetLevel(m_values.level); });
    SetLevel(m_values.level);
    start->addSeparator();
    start->addAction(u"悔棋(&B)"_s, this, &CGameDlg::TakeBack);
    start->addSeparator();
    m_computerFirst = start->addAction(u"电脑先走(&C)"_s, this, &CGameDlg::ComputerFirst);
    start->addSeparator();
    start->addAction(u"退    出(&X)"_s, this, &CGameDlg::Exit);
    QMenu* help = bar->addMenu(u"帮助(&H)"_s);
    help->addAction(u"黑白棋规则(&A)..."_s, this, &CGameDlg::ShowRules);
}

void CGameDlg::SetLevel(int level)
{
    m_values.level = static_cast<std::uint8_t>(level);
    for (int i = 0; i < 3; ++i)
        m_levels[i]->setChecked(i == level);
}

// Fills a form in which %B and %W stand for the owners of the colours and %b and %w for their
// counts. With a white opponent, 2 black and 12 white discs, "%B:%b %W:%w" becomes "自己: 2 对手:12";
// the padding to two places keeps the text from shifting as counts grow.
QString CGameDlg::StatusText(const QString& form, int black, int white) const
{
    const bool opponentWhite = m_values.opponentColour == kWhite;
    const QString blackLabel = opponentWhite ? u"自己"_s : u"对手"_s;
    const QString whiteLabel = opponentWhite ? u"对手"_s : u"自己"_s;
    return QString(form)
        .replace(u"%B"_s, blackLabel)
        .replace(u"%b"_s, QString::number(black).rightJustified(2))
        .replace(u"%W"_s, whiteLabel)
        .replace(u"%w"_s, QString::number(white).rightJustified(2));
}

// The counts arrive white first, as in the signal, but StatusText takes black first. localTurn
// means that the other side has moved and the user is to play.
void CGameDlg::ShowStatus(int white, int black, bool localTurn)
{
    const QString side = m_values.lanMode ? u"对方"_s : u"电脑"_s;
    const QString news = localTurn ? side + u"找到一步好棋，现该你了!"_s : side + u"正在想，你别急!"_s;
    const QString mode = m_values.lanMode ? u"局网对战"_s : u"人机对战"_s;
    m_status->setText(StatusText(mode + u">>黑棋(%B):%b; 白棋(%W):%w;  "_s + news, black, white));
}

// The start text is written once when the dialog opens and at each new game, not at every repaint,
// so that the last news stays on the status line.
void CGameDlg::ShowStartStatus()
{
    const QString mode = m_values.lanMode ? u"局网对战"_s : u"人机对战"_s;
    m_status->setText(StatusText(mode + u">>黑棋(%B):%b; 白棋(%W):%w; 点击开始菜单开始新游戏。"_s, 2, 2));
}

CSelectOpponentDlg* CGameDlg::VisibleSelection() const
{
    return m_selection != nullptr && m_selection->isVisible() ? m_selection.data() : nullptr;
}

void CGameDlg::NewComputerGame()
{
    // A refused new game leaves the status, the opponent and the IP as they were.
    if (!m_board->controller().NewGame(false)) return;
    m_computerFirst->setEnabled(true);
    m_status->setText(StatusText(u"人机对战>>黑棋(%B):%b; 白棋(%W):%w;"_s, 2, 2));
    m_opponentBox->setPlainText(u"对手姓名:计算机\n难度级别:"_s + kLevelNames[m_values.level]);
    // Cleared only after NewGame, so whatever the controller sends from inside that call would
    // still go to the former LAN opponent.
    m_opponentIp.clear();
    m_opponentName.clear();
}

void CGameDlg::NewLanGame()
{
    if (m_lan == nullptr) return;
    // LAN mode begins here, before an opponent is known; the game itself starts in SetOpponent.
    // Until then the board takes no clicks.
    m_values.lanMode = true;
    m_board->controller().SetAcceptClicks(false);
    if (m_selection == nullptr) {
        m_selection = new CSelectOpponentDlg(m_lan, this);
        m_selection->setAttribute(Qt::WA_DeleteOnClose);
        // Shown before the probe goes out, since VisibleSelection returns null as long as the
        // dialog is not visible.
        m_selection->show();
        m_lan->ProbeAllUsers();
        return;
    }
    // Still open: the list starts again empty, without a second probe.
    m_selection->list().clear();
    m_selection->show();
    m_selection->raise();
}

void CGameDlg::TakeBack()
{
    if (m_values.lanMode && !m_opponentIp.isEmpty()) {
        // Only a request: this board stays as it is until the opponent answers with command 4. The
        // opponent's side undoes its own board when it agrees, so both go back together.
        if (m_lan != nullptr) m_lan->SendSysInfo(m_opponentIp, u"对方想悔棋，您是否同意?"_s, 1, 3);
        return;
    }
    TakeBackHere();
}

// The status line follows the board back, so that it does not keep the counts of the moves undone.
void CGameDlg::TakeBackHere()
{
    BoardController& board = m_board->controller();
    // When nothing was taken back the status line keeps its text.
    if (!board.TakeBack()) return;
    const DiscCounts counts = CountDiscs(board.board());
    ShowStatus(counts.white, counts.black, board.AcceptsClicks());
}

void CGameDlg::ComputerFirst()
{
    // The computer can open only an untouched board, and not in a LAN game.
    if (m_values.moveCount != 0 || m_values.lanMode) return;
    // Set before the turn is run, so that the computer takes black and the user is left with
    // white.
    m_values.opponentColour = kBlack;
    m_board->controller().OnComputerTurn();
    m_computerFirst->setEnabled(false);
}

void CGameDlg::SetOpponent(const QString& ip, const QString& name, bool localPlaysBlack)
{
    // For a rematch the arguments refer to these very members, so neither may be cleared before
    // this point.
    m_opponentIp = ip;
    m_opponentName = name;
    m_board->controller().StartLanGame(localPlaysBlack);
    m_computerFirst->setEnabled(false);
    // Both values go in with one call of arg, so a name that itself contains "%2" is not filled in
    // again.
    m_opponentBox->setPlainText(u"对手姓名:%1\nIP:%2"_s.arg(name, ip));
    ShowStartStatus();
}

void CGameDlg::AppendInfo(const QString& text)
{
    // insertPlainText writes at the cursor, which the user may have moved by clicking into the
    // box; new text belongs at the end.
    m_messageBox->moveCursor(QTextCursor::End);
    m_messageBox->insertPlainText(QString(text).replace(u"\r\n"_s, u"\n"_s));
    m_messageBox->verticalScrollBar()->setValue(m_messageBox->verticalScrollBar()->maximum());
}

void CGameDlg::OnPeerMove(int cell)
{
    m_board->controller().OnPeerMove(cell);
}

void CGameDlg::OnPeerChat(const QString& text)
{
    AppendInfo(u"%1 %2\r\n  %3\r\n"_s.arg(m_opponentName, Now(), text));
}

// Handles a system message in two steps: type decides how the text is shown, command what is done.
// Type 0 goes to the message box and other types open a box, except for commands 3 and 6, whose
// text is the question asked below. A type 1 message with command 5 thus opens a box first, and
// the LAN game ends once the user has closed it.
void CGameDlg::OnPeerSysInfo(const QString& text, int type, int command)
{
    if (type == 0) {
        AppendInfo(u"\r\n>>系统:%1\r\n\r\n"_s.arg(text));
    } else if (command != 3 && command != 6) {
        Inform(this, text);
    }
    BoardController& board = m_board->controller();
    switch (command) {
        case 1:
            board.SetAcceptClicks(true);
            break;
        case 2:
            board.SetAcceptClicks(false);
            break;
        case 3:
            if (AskYesNo(this, text, QMessageBox::Question)) {
                m_lan->SendSysInfo(m_opponentIp, u"对方同意您悔棋"_s, 0, 4);
                TakeBackHere();
            } else {
                // Command 0 matches no case on the receiving side, so a refusal shows its text
                // there and changes nothing.
                m_lan->SendSysInfo(m_opponentIp, u"对方不同意您悔棋"_s, 0, 0);
            }
            break;
        case 4:
            TakeBackHere();
            break;
        case 5:
            EndLanGameByOpponent();
            break;
        case 6:
            if (AskYesNo(this, text, QMessageBox::Question)) {
                m_lan->SendSysInfo(m_opponentIp, u"对方同意了和你再战一局!"_s, 0, 7);
                // Whoever agrees to another game takes white here, while the one who asked
                // receives command 7 and takes black, so the two sides never claim the same
                // colour.
                SetOpponent(m_opponentIp, m_opponentName, false);
            } else {
                m_lan->SendSysInfo(m_opponentIp, u"对方拒绝了和你再战一局!"_s, 0, 0);
            }
            break;
        case 7:
            SetOpponent(m_opponentIp, m_opponentName, true);
            break;
        default:
            break;
    }
}

void CGameDlg::EndLanGameByOpponent()
{
    // The status line keeps the last counts but no longer gives anybody the move.
    const DiscCounts counts = CountDiscs(m_board->controller().board());
    // Written before EndLanGame, while the board and the colours are still those of the game that
    // ended.
    m_status->setText(StatusText(u"局网对战>>黑棋(%B):%b; 白棋(%W):%w; 对方已离开，点击开始菜单开始新游戏。"_s,
                                 counts.black, counts.white));
    m_board->controller().EndLanGame();
    // With the IP gone, a later Leave sends no notice to an opponent who has already left.
    m_opponentIp.clear();
    m_opponentName.clear();
    m_opponentBox->clear();
}

void CGameDlg::SendChat()
{
    // Without an opponent the typed text stays in the input line, and only a notice is added to
    // the messages.
    if (m_opponentIp.isEmpty()) {
        AppendInfo(u">>对方IP为空，无法发送\r\n"_s);
        return;
    }
    QString text = m_chatInput->text();
    // Only trailing blanks are cut and leading ones are sent; a text of nothing but blanks ends up
    // empty and is not sent.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (text.isEmpty()) return;
    if (m_lan != nullptr) m_lan->SendChat(m_opponentIp, text);
    AppendInfo(u"自己: %1\r\n  %2\r\n"_s.arg(Now(), text));
    m_chatInput->clear();
}

void CGameDlg::ShowRules()
{
    CRulesDlg rules(this);
    rules.exec();
}

bool CGameDlg::AgreeToLeave()
{
    // Before the first move there is nothing to lose, so no question is asked.
    return m_values.moveCount == 0 ||
           AskYesNo(this, u"您这局还没有结束，是否真的要退出吗?"_s, QMessageBox::Question);
}

void CGameDlg::Exit()
{
    if (!AgreeToLeave()) return;
    // Leave sets m_leaving, which keeps the closeEvent raised by close from asking the user a
    // second time.
    Leave();
    close();
}

void CGameDlg::Leave()
{
    // Every way out tells a LAN opponent, who would otherwise wait for the next move for ever.
    if (m_leaving) return;
    // Exit calls Leave and so does the closeEvent that follows; the flag lets the notice go out
    // once. Its command 5 makes the other side end its game.
    m_leaving = true;
    if (m_values.lanMode && m_lan != nullptr && !m_opponentIp.isEmpty())
        m_lan->SendSysInfo(m_opponentIp, u"对方强制离开了！"_s, 1, 5);
}

void CGameDlg::reject()
{
    // Escape arrives here; passing it to close makes it take the same way as the window's close
    // button, with the question and the notice.
    close();
}

void CGameDlg::closeEvent(QCloseEvent* event)
{
    if (!m_leaving && !AgreeToLeave()) {
        // The dialog stays open and m_leaving is still false, so the next attempt to close asks
        // again.
        event->ignore();
        return;
    }
    Leave();
    // Not the dialog's own handler: it would reject, which closes again.
    event->accept();
}
