#pragma once
// The messages two Reversi games exchange over the LAN, as the key/value items of a plug-in data set:
// one kind per message under "TK_Key", with the items of its kind in a fixed order. Window-free and
// independent of the host's data-set type: whoever sends or receives copies the items to or from it.
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

using LanDataValue = std::variant<qint32, QString>;
using LanDataItems = std::vector<std::pair<QString, LanDataValue>>;

enum class LanMessageKind {
    kAskPlugin,       // probe of every listed user: has it the game?
    kAskBuddyPlugin,  // probe of one user before an invitation
    kAskComeGame,     // the invitation, shown by the host as a notice
    kAgreeGame,       // the invitee accepted
    kRefuseGame,      // the invitee refused (a notice)
    kAckAgreeGame,    // an acceptance came too late (a notice)
    kPlayer,          // a move
    kChat,            // a chat line
    kSysInfo,         // a game notice or request (take-back, rematch, pass, leaving)
};

// The commands of kSysInfo messages.
enum class LanCommand : qint32 {
    kRefused = 0,
    kYouMoveAgain = 1,
    kOpponentMovesAgain = 2,
    kTakeBackAsked = 3,
    kTakeBackAgreed = 4,
    kOpponentLeft = 5,
    kRematchAsked = 6,
    kRematchAgreed = 7,
};

struct LanGameMessage {
    LanMessageKind kind = LanMessageKind::kAskPlugin;
    int cell = 0;   // kPlayer: a playing cell, 11..88
    QString text;   // kChat: the line; kSysInfo: the text to show
    int sysType = 0;  // kSysInfo: 0 = a line in the message box, 1 = a message box
    LanCommand command = LanCommand::kRefused;  // kSysInfo
};

// The items of the message, "TK_Key" first (the host adds the sender and the module).
LanDataItems EncodeLanMessage(const LanGameMessage& message);

// The message the items carry; none when the key is not one of the game's, or an item the kind needs
// is missing, of the wrong type or out of range (a move off the board, an unknown command or type).
std::optional<LanGameMessage> DecodeLanMessage(const LanDataItems& items);
