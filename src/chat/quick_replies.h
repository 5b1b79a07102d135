#pragma once
// The four quick replies that an empty Send offers in the chat windows. They live in the settings'
// slots "ReplyContent1" to "ReplyContent4"; the editor works on a copy and hands it back only when
// the user confirms.
#include "platform/win_types.h"

#include <array>
#include <cstddef>
#include <string>

class CSettings;

constexpr int kQuickReplyCount = 4;
// GBK bytes of one reply: the settings read a slot back with at most this many, so a longer reply
// would lose its end (or half a character) at the next start.
constexpr std::size_t kQuickReplyMaxBytes = 125;
// The menu's commands: one per slot from the first, and the editor.
constexpr UINT kFirstQuickReply = 32772;
constexpr UINT kEditQuickReplies = 32836;

using QuickReplyTexts = std::array<std::string, kQuickReplyCount>;

QuickReplyTexts LoadQuickReplies(const CSettings& settings);
// Writes the texts into the slots, each cut to the slot's limit without splitting a character.
void StoreQuickReplies(CSettings& settings, const QuickReplyTexts& texts);
// The slot a menu command names; -1 for any other command.
int QuickReplySlotOf(UINT command);

// The editing state of the quick-reply editor: four texts and the slot whose text the edit box shows
// (-1 while none is chosen). Switching slots first keeps what the edit box holds in the slot it came
// from; a text over the limit keeps the editor where it is.
class QuickReplyEditing {
public:
    explicit QuickReplyEditing(QuickReplyTexts texts);

    // Keeps editText in the edited slot, then shows slot (-1 shows none); false, with nothing changed,
    // when editText is too long. On success *shown is the text the edit box should show.
    bool Switch(int slot, const std::string& editText, std::string* shown);
    // Keeps editText in the edited slot as the dialog closes with OK; false when it is too long.
    bool Finish(const std::string& editText);

    const QuickReplyTexts& Texts() const { return m_texts; }
    int EditedSlot() const { return m_edited; }

private:
    QuickReplyTexts m_texts;
    int m_edited = -1;
};
