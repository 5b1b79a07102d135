/*
 * Translates between LanGameMessage and the flat key/value items that travel over the LAN. One
 * table of kinds and keys serves both directions, so encoding and decoding agree on the names.
 * Encoding writes the key and then whatever its kind carries, without checking values. Decoding
 * finds items by name, not position, and checks presence, type and range before a value reaches
 * the message, so a caller gets either a complete message or nothing.
 */
#include "reversi/lan_game_messages.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct KindName {
    LanMessageKind kind;
    const char16_t* key;
};

// These strings are the wire format: the decoder compares them exactly, so changing a spelling,
// however odd, cuts off peers that still use the old one.
constexpr std::array<KindName, 9> kKinds = {{
    {LanMessageKind::kAskPlugin, u"PELORIN_KEY_ASKPLGUIN"},
    {LanMessageKind::kAskBuddyPlugin, u"PELORIN_KEY_ASKBUDDYPLGUIN"},
    {LanMessageKind::kAskComeGame, u"PELORIN_KEY_ASKCOMEGAME"},
    {LanMessageKind::kAgreeGame, u"PELORIN_KEY_AGREEGAME"},
    {LanMessageKind::kRefuseGame, u"PELORIN_KEY_REFUSEGAME"},
    {LanMessageKind::kAckAgreeGame, u"PELORIN_KEY_ACKAGREEGAME"},
    {LanMessageKind::kPlayer, u"PELORIN_KEY_PLAYER"},
    {LanMessageKind::kChat, u"PELORIN_KEY_CHAT"},
    {LanMessageKind::kSysInfo, u"PELORIN_KEY_SYSINFO"},
}};

// The four items of a notice that the host shows with two buttons.
struct NoticeTexts {
    const char16_t* title;
    const char16_t* content;
    const char16_t* yesButton;
    const char16_t* noButton;
};

constexpr NoticeTexts kInvitation = {u"黑白棋游戏邀请", u"对方想邀请你对战黑白棋游戏，您是否接受挑战？", u"接受",
                                     u"拒绝"};
constexpr NoticeTexts kRefusal = {u"拒绝黑白棋游戏通知", u"对方拒绝了和你对战黑白棋游戏。", u"", u"关闭"};
constexpr NoticeTexts kLateAcceptance = {
    u"黑白棋游戏通知", u"您可能长时间没有答复，对方已经开始游戏了。您可以对他发出邀请开始游戏", u"邀请", u"关闭"};

void AddNotice(LanDataItems& items, const NoticeTexts& notice)
{
    items.emplace_back(u"TK_TipTitle"_s, QString::fromUtf16(notice.title));
    items.emplace_back(u"TK_TipContent"_s, QString::fromUtf16(notice.content));
    items.emplace_back(u"TK_TipYesButtonName"_s, QString::fromUtf16(notice.yesButton));
    items.emplace_back(u"TK_TipNoButtonName"_s, QString::fromUtf16(notice.noButton));
}

// The first item with the name decides, even if a later duplicate would fit better. An item of
// another type gives null, just like a missing one. The pointer refers into items and is valid
// only while that vector is unchanged.
template <typename T>
const T* Item(const LanDataItems& items, const QString& key)
{
    for (const auto& [name, value] : items) {
        if (name == key) return std::get_if<T>(&value);
    }
    return nullptr;
}

// A cell is two digits, each 1 to 8. The range bounds the tens digit and the remainder bounds the
// units: 45 passes, while 19 (units 9) and 20 (units 0) lie within 11..88 but are rejected.
bool IsPlayingCell(qint32 cell)
{
    return cell >= 11 && cell <= 88 && cell % 10 >= 1 && cell % 10 <= 8;
}

}  // namespace

LanDataItems EncodeLanMessage(const LanGameMessage& message)
{
    LanDataItems items;
    for (const KindName& kind : kKinds) {
        if (kind.kind == message.kind) items.emplace_back(u"TK_Key"_s, QString::fromUtf16(kind.key));
    }
    switch (message.kind) {
        case LanMessageKind::kAskComeGame:
            AddNotice(items, kInvitation);
            break;
        case LanMessageKind::kRefuseGame:
            AddNotice(items, kRefusal);
            break;
        case LanMessageKind::kAckAgreeGame:
            AddNotice(items, kLateAcceptance);
            break;
        case LanMessageKind::kPlayer:
            items.emplace_back(u"PELORIN_KEY_POS"_s, qint32(message.cell));
            break;
        case LanMessageKind::kChat:
            items.emplace_back(u"PELORIN_KEY_CONTENT"_s, message.text);
            break;
        case LanMessageKind::kSysInfo:
            items.emplace_back(u"PELORIN_KEY_SYSCONTENT"_s, message.text);
            items.emplace_back(u"PELORIN_KEY_SYSTYPE"_s, qint32(message.sysType));
            items.emplace_back(u"PELORIN_KEY_COMMAND"_s, static_cast<qint32>(message.command));
            break;
        // The probes and the agreement consist of their key alone.
        default:
            break;
    }
    return items;
}

std::optional<LanGameMessage> DecodeLanMessage(const LanDataItems& items)
{
    const QString* key = Item<QString>(items, u"TK_Key"_s);
    if (key == nullptr) return std::nullopt;
    LanGameMessage message;
    bool known = false;
    for (const KindName& kind : kKinds) {
        if (*key == QString::fromUtf16(kind.key)) {
            message.kind = kind.kind;
            known = true;
        }
    }
    // Without this check an unknown key would pass as kAskPlugin, the default kind of a fresh
    // message.
    if (!known) return std::nullopt;
    switch (message.kind) {
        case LanMessageKind::kPlayer: {
            const qint32* cell = Item<qint32>(items, u"PELORIN_KEY_POS"_s);
            if (cell == nullptr || !IsPlayingCell(*cell)) return std::nullopt;
            message.cell = *cell;
            break;
        }
        case LanMessageKind::kChat: {
            const QString* text = Item<QString>(items, u"PELORIN_KEY_CONTENT"_s);
            if (text == nullptr) return std::nullopt;
            message.text = *text;
            break;
        }
        case LanMessageKind::kSysInfo: {
            const QString* text = Item<QString>(items, u"PELORIN_KEY_SYSCONTENT"_s);
            const qint32* type = Item<qint32>(items, u"PELORIN_KEY_SYSTYPE"_s);
            const qint32* command = Item<qint32>(items, u"PELORIN_KEY_COMMAND"_s);
            if (text == nullptr || type == nullptr || command == nullptr) return std::nullopt;
            if (*type != 0 && *type != 1) return std::nullopt;
            // The upper bound is the last enumerator, so 7 passes and 8 is rejected. A command
            // added after kRematchAgreed must move this bound, or receivers will drop it. Checking
            // before the cast below keeps unnamed values out of LanCommand.
            if (*command < 0 || *command > static_cast<qint32>(LanCommand::kRematchAgreed)) return std::nullopt;
            message.text = *text;
            message.sysType = *type;
            message.command = static_cast<LanCommand>(*command);
            break;
        }
        // Notices decode to their kind only; their titles and button texts are not read back.
        default:
            break;
    }
    return message;
}
