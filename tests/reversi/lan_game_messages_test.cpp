// The LAN game's messages: their items as the other side reads them, the items that are refused, and
// which messages this side acts on, with the board left as it was for every refused one.
#include "reversi/lan_game_messages.h"
#include "reversi/lan_game_session.h"

#include "reversi/board_controller.h"

#include <gtest/gtest.h>

#include <QString>

using namespace Qt::StringLiterals;

namespace {

// Sets only the kind and the cell. The other fields keep their defaults, which the read-back test
// compares as well.
LanGameMessage Move(int cell)
{
    LanGameMessage m;
    m.kind = LanMessageKind::kPlayer;
    m.cell = cell;
    return m;
}

// The type and the command are separate numbers on the wire. The tests here use types 0 and 1 with
// a valid command, while type 2 is refused.
LanGameMessage SysInfo(const QString& text, int type, LanCommand command)
{
    LanGameMessage m;
    m.kind = LanMessageKind::kSysInfo;
    m.text = text;
    m.sysType = type;
    m.command = command;
    return m;
}

// For kinds that need at most a text. The invitation and the notices pass none, because their
// titles, contents and button names come from the encoder.
LanGameMessage OfKind(LanMessageKind kind, const QString& text = {})
{
    LanGameMessage m;
    m.kind = kind;
    m.text = text;
    return m;
}

// One case of the table: the message, the exact items it must become, and a name that ends up in
// the test's name.
struct Encoding {
    const char* name;
    LanGameMessage message;
    LanDataItems items;
};

// Needs no state of its own and exists to tie the parameter type to the tests.
class LanMessages : public testing::TestWithParam<Encoding> {};

TEST_P(LanMessages, CarryTheirItemsInOrderAndReadBack)
{
    const Encoding& c = GetParam();
    EXPECT_EQ(EncodeLanMessage(c.message), c.items);
    // Decodes the expected items rather than the encoder's output, so a mistake shared by both
    // directions cannot cancel itself out.
    const auto decoded = DecodeLanMessage(c.items);
    // Has to be fatal, since the lines below dereference the decoded message.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->kind, c.message.kind);
    // Fields that a kind does not carry are compared too, so decoding a chat, for example, must
    // leave the cell at its default.
    EXPECT_EQ(decoded->cell, c.message.cell);
    EXPECT_EQ(decoded->text, c.message.text);
    EXPECT_EQ(decoded->sysType, c.message.sysType);
    EXPECT_EQ(decoded->command, c.message.command);
}

// The order of the items is part of the check, and so are their types: numbers travel as qint32,
// such as 34 for the move and 3 for the take-back request. The names must be unique and made of
// letters, digits or underscores, because they become part of the test names.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LanMessages,
    testing::Values(
        Encoding{"Probe", OfKind(LanMessageKind::kAskPlugin), {{u"TK_Key"_s, u"PELORIN_KEY_ASKPLGUIN"_s}}},
        Encoding{"BuddyProbe",
                 OfKind(LanMessageKind::kAskBuddyPlugin),
                 {{u"TK_Key"_s, u"PELORIN_KEY_ASKBUDDYPLGUIN"_s}}},
        Encoding{"Invitation",
                 OfKind(LanMessageKind::kAskComeGame),
                 {{u"TK_Key"_s, u"PELORIN_KEY_ASKCOMEGAME"_s},
                  {u"TK_TipTitle"_s, u"黑白棋游戏邀请"_s},
                  {u"TK_TipContent"_s, u"对方想邀请你对战黑白棋游戏，您是否接受挑战？"_s},
                  {u"TK_TipYesButtonName"_s, u"接受"_s},
                  {u"TK_TipNoButtonName"_s, u"拒绝"_s}}},
        Encoding{"Agreement", OfKind(LanMessageKind::kAgreeGame), {{u"TK_Key"_s, u"PELORIN_KEY_AGREEGAME"_s}}},
        Encoding{"Refusal",
                 OfKind(LanMessageKind::kRefuseGame),
                 {{u"TK_Key"_s, u"PELORIN_KEY_REFUSEGAME"_s},
                  {u"TK_TipTitle"_s, u"拒绝黑白棋游戏通知"_s},
                  {u"TK_TipContent"_s, u"对方拒绝了和你对战黑白棋游戏。"_s},
                  {u"TK_TipYesButtonName"_s, QString()},
                  {u"TK_TipNoButtonName"_s, u"关闭"_s}}},
        Encoding{"LateAcceptance",
                 OfKind(LanMessageKind::kAckAgreeGame),
                 {{u"TK_Key"_s, u"PELORIN_KEY_ACKAGREEGAME"_s},
                  {u"TK_TipTitle"_s, u"黑白棋游戏通知"_s},
                  {u"TK_TipContent"_s, u"您可能长时间没有答复，对方已经开始游戏了。您可以对他发出邀请开始游戏"_s},
                  {u"TK_TipYesButtonName"_s, u"邀请"_s},
                  {u"TK_TipNoButtonName"_s, u"关闭"_s}}},
        Encoding{"Move", Move(34), {{u"TK_Key"_s, u"PELORIN_KEY_PLAYER"_s}, {u"PELORIN_KEY_POS"_s, qint32(34)}}},
        Encoding{"Chat",
                 OfKind(LanMessageKind::kChat, u"你好"_s),
                 {{u"TK_Key"_s, u"PELORIN_KEY_CHAT"_s}, {u"PELORIN_KEY_CONTENT"_s, u"你好"_s}}},
        Encoding{"TakeBackAsked",
                 SysInfo(u"对方想悔棋，您是否同意?"_s, 1, LanCommand::kTakeBackAsked),
                 {{u"TK_Key"_s, u"PELORIN_KEY_SYSINFO"_s},
                  {u"PELORIN_KEY_SYSCONTENT"_s, u"对方想悔棋，您是否同意?"_s},
                  {u"PELORIN_KEY_SYSTYPE"_s, qint32(1)},
                  {u"PELORIN_KEY_COMMAND"_s, qint32(3)}}}),
    [](const testing::TestParamInfo<Encoding>& info) { return info.param.name; });

TEST(LanMessages, ItemsThatAreNotAGameMessageAreRefused)
{
    const QString key = u"TK_Key"_s;
    // The rows go from a missing, mistyped or unknown key to fields that are missing, mistyped or
    // out of range. A cell must be a number on the board, so the text "34" is refused, and so are
    // 19 and 89. For system messages, type 2 and the commands 8 and -1 lie outside the accepted
    // range.
    const LanDataItems refused[] = {
        {},
        {{key, qint32(7)}},
        {{key, u"PELORIN_KEY_OTHER"_s}},
        {{u"TK_Sender"_s, u"198.18.0.2"_s}},
        {{key, u"PELORIN_KEY_PLAYER"_s}},
        {{key, u"PELORIN_KEY_PLAYER"_s}, {u"PELORIN_KEY_POS"_s, u"34"_s}},
        {{key, u"PELORIN_KEY_PLAYER"_s}, {u"PELORIN_KEY_POS"_s, qint32(0)}},
        {{key, u"PELORIN_KEY_PLAYER"_s}, {u"PELORIN_KEY_POS"_s, qint32(19)}},
        {{key, u"PELORIN_KEY_PLAYER"_s}, {u"PELORIN_KEY_POS"_s, qint32(89)}},
        {{key, u"PELORIN_KEY_PLAYER"_s}, {u"PELORIN_KEY_POS"_s, qint32(-11)}},
        {{key, u"PELORIN_KEY_PLAYER"_s}, {u"PELORIN_KEY_POS"_s, qint32(1000000)}},
        {{key, u"PELORIN_KEY_CHAT"_s}},
        {{key, u"PELORIN_KEY_CHAT"_s}, {u"PELORIN_KEY_CONTENT"_s, qint32(1)}},
        {{key, u"PELORIN_KEY_SYSINFO"_s}, {u"PELORIN_KEY_SYSCONTENT"_s, u"x"_s}, {u"PELORIN_KEY_SYSTYPE"_s, qint32(0)}},
        {{key, u"PELORIN_KEY_SYSINFO"_s},
         {u"PELORIN_KEY_SYSCONTENT"_s, u"x"_s},
         {u"PELORIN_KEY_SYSTYPE"_s, qint32(2)},
         {u"PELORIN_KEY_COMMAND"_s, qint32(0)}},
        {{key, u"PELORIN_KEY_SYSINFO"_s},
         {u"PELORIN_KEY_SYSCONTENT"_s, u"x"_s},
         {u"PELORIN_KEY_SYSTYPE"_s, qint32(0)},
         {u"PELORIN_KEY_COMMAND"_s, qint32(8)}},
        {{key, u"PELORIN_KEY_SYSINFO"_s},
         {u"PELORIN_KEY_SYSCONTENT"_s, u"x"_s},
         {u"PELORIN_KEY_SYSTYPE"_s, qint32(0)},
         {u"PELORIN_KEY_COMMAND"_s, qint32(-1)}},
    };
    // The index is printed because the rows have no names: a failure with 5 points to the move
    // whose cell is text.
    for (std::size_t i = 0; i < std::size(refused); ++i) EXPECT_FALSE(DecodeLanMessage(refused[i])) << i;
}

// The session tells senders apart by this address text alone, so two different addresses are
// enough to play the opponent and a stranger.
const QString kOpponent = u"198.18.0.2"_s;
const QString kStranger = u"198.18.0.3"_s;

// What reaches this side, in order, and whether it is acted on.
struct Arrival {
    QString sender;
    LanGameMessage message;
    // Handed to Admit as the state of the board at that moment. It matters for moves, while a chat
    // from the opponent is accepted out of turn.
    bool opponentToMove;
    bool admitted;
};

TEST(LanGameSession, ActsOnlyOnTheOpponentInTurnAndOnAnswersItAskedFor)
{
    LanGameSession session;
    const LanGameMessage agreement = OfKind(LanMessageKind::kAgreeGame);
    EXPECT_FALSE(session.Admit(kOpponent, agreement, false)) << "nobody was invited";
    // Noting the sent invitation is what makes an agreement from that address acceptable. The same
    // agreement was refused two lines earlier.
    session.NoteSent(kOpponent, OfKind(LanMessageKind::kAskComeGame));
    // A stranger's agreement is refused and also leaves the invitation open, as the opponent's is
    // still admitted on the next line.
    EXPECT_FALSE(session.Admit(kStranger, agreement, false));
    EXPECT_TRUE(session.Admit(kOpponent, agreement, false));
    // Admitting the agreement does not start a game by itself. Moves are refused until SetOpponent
    // names the opponent, even when the turn would fit.
    EXPECT_FALSE(session.Admit(kOpponent, Move(34), true)) << "no game with it yet";
    session.SetOpponent(kOpponent);

    const LanGameMessage agreed = SysInfo(u"对方同意您悔棋"_s, 0, LanCommand::kTakeBackAgreed);
    const LanGameMessage rematchAgreed = SysInfo(u"对方同意了和你再战一局!"_s, 0, LanCommand::kRematchAgreed);
    // All rows run through the same session in this order, with no request of this side open. That
    // is why both agreements are refused although they come from the opponent, while the
    // opponent's own request to take back needs nothing before it.
    const Arrival arrivals[] = {
        {kStranger, Move(34), true, false},
        {kOpponent, Move(34), false, false},
        {kOpponent, Move(34), true, true},
        {kStranger, OfKind(LanMessageKind::kChat, u"hi"_s), false, false},
        {kOpponent, OfKind(LanMessageKind::kChat, u"hi"_s), false, true},
        {kOpponent, agreed, false, false},
        {kStranger, SysInfo(u"对方强制离开了！"_s, 1, LanCommand::kOpponentLeft), false, false},
        {kOpponent, SysInfo(u"对方想悔棋，您是否同意?"_s, 1, LanCommand::kTakeBackAsked), false, true},
        {kOpponent, rematchAgreed, false, false},
        {kStranger, OfKind(LanMessageKind::kAskComeGame), false, true},  // a notice the user answers
    };
    for (std::size_t i = 0; i < std::size(arrivals); ++i) {
        const Arrival& a = arrivals[i];
        EXPECT_EQ(session.Admit(a.sender, a.message, a.opponentToMove), a.admitted) << i;
    }

    // Opens the way for one answer. The first agreement uses it up, so a repeated one cannot take
    // back further moves.
    session.NoteSent(kOpponent, SysInfo(u"对方想悔棋，您是否同意?"_s, 1, LanCommand::kTakeBackAsked));
    EXPECT_TRUE(session.Admit(kOpponent, agreed, false));
    EXPECT_FALSE(session.Admit(kOpponent, agreed, false)) << "one answer per request";
    session.NoteSent(kOpponent, SysInfo(u"对方还继续和你玩黑白棋，您是否同意？"_s, 1, LanCommand::kRematchAsked));
    // A refusal is an answer too: it is admitted and closes the request, so an agreement that
    // arrives after it comes too late.
    EXPECT_TRUE(session.Admit(kOpponent, SysInfo(u"对方拒绝了和你再战一局!"_s, 0, LanCommand::kRefused), false));
    EXPECT_FALSE(session.Admit(kOpponent, rematchAgreed, false)) << "the request was refused";

    // After this the address counts as a stranger's again, and even a move in turn is refused.
    session.ForgetOpponent();
    EXPECT_FALSE(session.Admit(kOpponent, Move(34), true));
}

// Lets the controller run without a window: drawing, sounds and messages do nothing, and questions
// get No. The computer's turn is not carried out either, so this view suits only games between two
// people.
class QuietView : public BoardView {
public:
    void OnCellChanged(int, int, std::uint8_t) override {}
    void RepaintBoard() override {}
    void Beep() override {}
    void ShowMessage(const QString&) override {}
    bool AskYesNo(const QString&, MessageIcon) override { return false; }
    void PostComputerTurn() override {}
};

// A received data set on its way to the board, as the game acts on it.
bool Receive(LanGameSession& session, BoardController& board, const QString& sender, const LanDataItems& items)
{
    const auto message = DecodeLanMessage(items);
    // The order matters: the message is dereferenced only once decoding has succeeded, and the
    // turn is read from the board at the moment of arrival, not remembered from before.
    if (!message || !session.Admit(sender, *message, board.OpponentToMove())) return false;
    // Only moves go on to the board. Another kind gives false even when the session admits it, and
    // a move counts only if the board accepts it as well.
    return message->kind == LanMessageKind::kPlayer && board.OnPeerMove(message->cell);
}

TEST(LanGameSession, RefusedMovesLeaveTheBoardAsItWas)
{
    // The values and the view are declared before the controller that is built on them, so they
    // are destroyed after it.
    GameValues values;
    QuietView view;
    BoardController board(values, view);
    LanGameSession session;
    session.SetOpponent(kOpponent);
    // With false the other side has the first move, which is why its move to 34 is accepted below
    // without one from this side.
    board.StartLanGame(false);
    const Board start = board.board();

    // The two refusals come from different places: the stranger's valid move is stopped by the
    // session, while cell 99 already fails to decode.
    EXPECT_FALSE(Receive(session, board, kStranger, EncodeLanMessage(Move(34))));
    EXPECT_FALSE(Receive(session, board, kOpponent,
                         {{u"TK_Key"_s, u"PELORIN_KEY_PLAYER"_s}, {u"PELORIN_KEY_POS"_s, qint32(99)}}));
    EXPECT_EQ(board.board(), start);
    EXPECT_EQ(values.moveCount, 0);

    // The same move that was refused from the stranger is played here, so the sender was the only
    // thing wrong with it.
    EXPECT_TRUE(Receive(session, board, kOpponent, EncodeLanMessage(Move(34))));
    const Board afterMove = board.board();
    // After the first move it is this side's turn, so the session refuses the second one before it
    // reaches the board, and the count stays at 1.
    EXPECT_FALSE(Receive(session, board, kOpponent, EncodeLanMessage(Move(43)))) << "out of turn";
    EXPECT_EQ(board.board(), afterMove);
    EXPECT_EQ(values.moveCount, 1);
}

}  // namespace
