/*
 * Carries the quick replies between the settings' fixed slots and strings, maps menu commands to
 * slots and holds the editor's state. Loading and storing both cut through GbkHead; the editor
 * instead refuses a text that is too long. Switch goes through Finish, so the text leaving the
 * edit box is kept before another is shown.
 */
#include "chat/quick_replies.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "platform/text_encoding.h"

#include <cstring>

namespace {

// The longest head of text within maxBytes that does not end inside a double-byte character.
std::string_view GbkHead(std::string_view text, std::size_t maxBytes)
{
    std::size_t end = 0;
    while (end < text.size()) {
        // With the limit of 125, 62 double-byte characters take 124 bytes; a 63rd would end at 126
        // and is left out whole. A lead byte at the very end of the text counts as one byte.
        const std::size_t step =
            IsGbkLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
        if (end + step > maxBytes) break;
        end += step;
    }
    return text.substr(0, end);
}

bool IsSlot(int slot)
{
    return slot >= 0 && slot < kQuickReplyCount;
}

}  // namespace

QuickReplyTexts LoadQuickReplies(const CSettings& settings)
{
    QuickReplyTexts texts;
    for (int i = 0; i < kQuickReplyCount; ++i)
        texts[i] = std::string(GbkHead(FixedFieldText(settings.ReplyContent[i]), kQuickReplyMaxBytes));
    return texts;
}

void StoreQuickReplies(CSettings& settings, const QuickReplyTexts& texts)
{
    for (int i = 0; i < kQuickReplyCount; ++i) {
        const std::string_view text = GbkHead(texts[i], kQuickReplyMaxBytes);
        char* slot = settings.ReplyContent[i];
        // Clearing first keeps the tail of a longer old reply from showing behind a shorter new
        // one.
        std::memset(slot, 0, sizeof settings.ReplyContent[i]);
        std::memcpy(slot, text.data(), text.size());
    }
}

int QuickReplySlotOf(UINT command)
{
    // 32772 gives slot 0, 32775 slot 3, 32776 already -1.
    return command >= kFirstQuickReply && command < kFirstQuickReply + kQuickReplyCount
               ? static_cast<int>(command - kFirstQuickReply)
               : -1;
}

QuickReplyEditing::QuickReplyEditing(QuickReplyTexts texts) : m_texts(std::move(texts))
{
}

bool QuickReplyEditing::Switch(int slot, const std::string& editText, std::string* shown)
{
    if (!Finish(editText)) return false;
    m_edited = IsSlot(slot) ? slot : -1;
    if (shown != nullptr) *shown = m_edited >= 0 ? m_texts[m_edited] : std::string();
    return true;
}

bool QuickReplyEditing::Finish(const std::string& editText)
{
    if (editText.size() > kQuickReplyMaxBytes) return false;
    // With no slot chosen the text belongs nowhere and is dropped, yet the call succeeds.
    if (m_edited >= 0) m_texts[m_edited] = editText;
    return true;
}
